/*
 * Checks a companion program in the given folder and, if the file is there and executable, starts
 * it detached in the working directory. Any failure comes back as one line naming the program and
 * why.
 */
#include "program_start.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace tazel {

// encodeName turns the QString into the file system's own byte form of the name, so the path
// reaches std::filesystem unchanged.
std::filesystem::path Program_Dir() {
    return QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
}

std::optional<std::string> Start_Beside(const std::filesystem::path& program_dir,
                                        std::string_view name,
                                        const std::filesystem::path& work_dir) {
    const std::filesystem::path program = program_dir / name;
    const QString path = QFile::decodeName(program.c_str());
    const QFileInfo info(path);
    QString reason;
    // The file is checked first so that the two common failures get fixed wording. Only a failure
    // inside QProcess falls through to its own error string.
    if (!info.exists()) {
        reason = "no such file";
    } else if (!info.isFile() || !info.isExecutable()) {
        reason = "not an executable file";
    } else {
        QProcess process;
        process.setProgram(path);
        process.setWorkingDirectory(QFile::decodeName(work_dir.c_str()));
        // The QProcess object is destroyed when this function returns. startDetached leaves the
        // started program running on its own.
        if (process.startDetached())
            return std::nullopt;
        reason = process.errorString();
    }
    // For example: "cannot start /opt/m/Tazel_Morvish_History: no such file".
    return "cannot start " + program.string() + ": " + reason.toStdString();
}

} // namespace tazel
