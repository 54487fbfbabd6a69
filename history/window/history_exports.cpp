#include "history_exports.h"

#include "csv_export.h"
#include "day_charts.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <fstream>
#include <iostream>
#include <memory>

namespace tazel {

namespace {

constexpr const char* Program = "Tazel_Morvish_History: ";

// Writes one CSV export to `file` ("-": standard output); false with a message when it
// cannot.
template <typename Write>
bool Write_Csv(const std::string& file, Write&& write, std::ostream& err) {
    try {
        if (file == "-") {
            write(std::cout);
            std::cout.flush();
            if (!std::cout)
                throw std::ios_base::failure("standard output");
            return true;
        }
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out)
            throw std::ios_base::failure("cannot create it");
        write(out);
        out.close();
        if (!out)
            throw std::ios_base::failure("cannot write it");
        return true;
    } catch (const std::ios_base::failure& e) {
        err << Program << "cannot write '" << file << "': " << e.what() << '\n';
        return false;
    }
}

bool Write_Png(const History& history, Day_Key day, const std::string& file, std::ostream& err) {
    std::unique_ptr<QApplication> app;
    if (!QApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "Tazel_Morvish_History";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    Day_Charts charts;
    charts.resize(Png_Width, Png_Height);
    charts.Show_Day(history, day);
    const QPixmap picture = charts.grab();
    QFile out;
    const bool opened = file == "-" ? out.open(stdout, QIODevice::WriteOnly)
                                    : (out.setFileName(QString::fromLocal8Bit(file.c_str())),
                                       out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    if (!opened || !picture.save(&out, "PNG")) {
        err << Program << "cannot write '" << file << "': " << out.errorString().toStdString()
            << '\n';
        return false;
    }
    return true;
}

} // namespace

int Write_Exports(const History_Options& options, std::ostream& err) {
    History history(options.Dir);
    try {
        history.Refresh();
    } catch (const std::system_error& e) {
        err << Program << "cannot read '" << options.Dir.string() << "': " << e.what() << '\n';
        return History_Exit_No_Directory;
    }
    if (options.Png_File) {
        const Day_Records* day = history.Store().Find_Day(*options.Day);
        if (!day || day->Records.empty()) {
            err << Program << "no records of " << Day_Text(*options.Day) << " in '"
                << options.Dir.string() << "'\n";
            return History_Exit_No_Records;
        }
    }
    bool written = true;
    if (options.Events_Csv)
        written &= Write_Csv(
            *options.Events_Csv,
            [&](std::ostream& out) { Write_Events_Csv(history, options.From, options.To, out); },
            err);
    if (options.Records_Csv)
        written &= Write_Csv(
            *options.Records_Csv,
            [&](std::ostream& out) { Write_Records_Csv(history, options.From, options.To, out); },
            err);
    if (options.Png_File)
        written &= Write_Png(history, *options.Day, *options.Png_File, err);
    return written ? 0 : History_Exit_Export_Failed;
}

} // namespace tazel
