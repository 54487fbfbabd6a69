#include "fetcher_start.h"

#include "run_time_error.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <string>

namespace tazel {

std::filesystem::path Program_Dir() {
    return QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
}

Monitor::Fetcher_Starter Make_Fetcher_Starter(std::filesystem::path program_dir,
                                              std::filesystem::path work_dir) {
    const std::filesystem::path program = program_dir / Fetcher_Program_Name;
    return [program, work_dir] {
        const QString name = QFile::decodeName(program.c_str());
        // Checked at every start: the file may be replaced or removed while the monitor runs.
        const QFileInfo info(name);
        QString reason;
        if (!info.exists()) {
            reason = "no such file";
        } else if (!info.isFile() || !info.isExecutable()) {
            reason = "not an executable file";
        } else {
            QProcess process;
            process.setProgram(name);
            process.setWorkingDirectory(QFile::decodeName(work_dir.c_str()));
            if (process.startDetached())
                return;
            reason = process.errorString();
        }
        throw Run_Time_Error(Failure_Kind::File_Error,
                             "cannot start " + program.string() + ": " + reason.toStdString());
    };
}

} // namespace tazel
