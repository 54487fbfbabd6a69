#include "history_exports.h"

#include "csv_export.h"
#include "day_charts.h"
#include "openmetrics_file.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QSvgGenerator>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

namespace tazel {

namespace {

constexpr const char* Program = "Tazel_Morvish_History: ";

// Writes one CSV export to `file` ("-": standard output), saying on `err` when no row matched;
// false with the system's reason when it cannot.
template <typename Write>
bool Write_Csv(const std::string& file, const char* what, Write&& write, std::ostream& err) {
    size_t rows = 0;
    try {
        if (file == "-") {
            rows = write(std::cout);
            std::cout.flush();
            if (!std::cout)
                throw std::ios_base::failure("standard output");
        } else {
            errno = 0;
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            if (!out)
                throw std::ios_base::failure(errno ? std::strerror(errno) : "cannot create it");
            rows = write(out);
            errno = 0;
            out.close();
            if (!out)
                throw std::ios_base::failure(errno ? std::strerror(errno) : "cannot write it");
        }
    } catch (const std::ios_base::failure& e) {
        // The stream's own text ("iostream error") tells nobody anything: the system's does.
        const std::string why = errno ? std::strerror(errno) : e.what();
        err << Program << "cannot write '" << file << "': " << why << '\n';
        return false;
    }
    if (rows == 0)
        err << Program << "no " << what << " matched: '" << file << "' has the header only\n";
    return true;
}

// Draws `charts` on `out` in `format`, at the charts' own size.
bool Draw_Picture(Day_Charts& charts, Picture_Format format, QFile& out) {
    switch (format) {
    case Picture_Format::Png:
    case Picture_Format::Jpeg:
        return charts.grab().save(&out, format == Picture_Format::Png ? "PNG" : "JPEG", 92);
    case Picture_Format::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&out);
        svg.setSize(charts.size());
        svg.setViewBox(charts.rect());
        svg.setTitle("Tazel Morvish history");
        QPainter painter(&svg);
        charts.render(&painter);
        return painter.end();
    }
    case Picture_Format::Pdf: {
        QPdfWriter pdf(&out);
        pdf.setTitle("Tazel Morvish history");
        // One page the picture's shape, at 96 dots an inch, as on a screen.
        pdf.setResolution(96);
        pdf.setPageSize(
            QPageSize(QSizeF(charts.width(), charts.height()) * 72.0 / 96.0, QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&pdf);
        charts.render(&painter);
        return painter.end();
    }
    }
    return false;
}

bool Write_Picture(const History& history, Day_Key day, const std::string& file,
                   std::ostream& err) {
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
    // A first drawing lays the charts out at their size; the axes then fit that room, for the
    // drawing that is kept.
    charts.grab();
    for (int pass = 0; pass < 3; ++pass)
        QApplication::processEvents();
    QFile out;
    const bool opened = file == "-" ? out.open(stdout, QIODevice::WriteOnly)
                                    : (out.setFileName(QString::fromLocal8Bit(file.c_str())),
                                       out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const auto format = Picture_Format_Of(file).value_or(Picture_Format::Png);
    if (!opened || !Draw_Picture(charts, format, out) || !out.flush() ||
        out.error() != QFileDevice::NoError) {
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
        const auto day = history.Store().Find_Day(*options.Day);
        if (!day || day->Records.empty()) {
            err << Program << "no records of " << Day_Text(*options.Day) << " in '"
                << options.Dir.string() << "'\n";
            return History_Exit_No_Records;
        }
    }
    bool written = true;
    if (options.Events_Csv)
        written &= Write_Csv(
            *options.Events_Csv, "excursion event",
            [&](std::ostream& out) {
                return Write_Events_Csv(history, options.From, options.To, out);
            },
            err);
    if (options.Records_Csv)
        written &= Write_Csv(
            *options.Records_Csv, "record",
            [&](std::ostream& out) {
                return Write_Records_Csv(history, options.From, options.To, out);
            },
            err);
    if (options.OpenMetrics)
        written &= Write_OpenMetrics_File(history, options, err);
    if (options.Png_File)
        written &= Write_Picture(history, *options.Day, *options.Png_File, err);
    return written ? 0 : History_Exit_Export_Failed;
}

} // namespace tazel
