#include "history_exports.h"

#include "csv_export.h"
#include "day_charts.h"
#include "history_stats.h"
#include "openmetrics_file.h"
#include "stats_exports.h"
#include "stats_report.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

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
bool Draw_Picture(QWidget& charts, Picture_Format format, QFile& out) {
    switch (format) {
    case Picture_Format::Png:
        // No alpha and zlib's best: a picture of lines on white packs into a small file, where
        // Qt's default for a quality of 92 stores it almost raw.
        return charts.grab().toImage().convertToFormat(QImage::Format_RGB888).save(&out, "PNG", 0);
    case Picture_Format::Jpeg:
        return charts.grab()
            .toImage()
            .convertToFormat(QImage::Format_RGB888)
            .save(&out, "JPEG", 92);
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

bool Write_Picture(const Streamed_Day& day, const Zone_Table& zones,
                   const std::filesystem::path& dir, const std::string& file, std::ostream& err) {
    std::unique_ptr<QApplication> app;
    if (!QApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "Tazel_Morvish_History";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    // The picture says what it shows: a file passed on alone still tells its day and where its
    // records came from.
    std::error_code ec;
    QWidget page;
    page.setAutoFillBackground(true);
    page.setPalette(QPalette(Qt::white));
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(8, 6, 8, 4);
    auto* title = new QLabel(
        QString("<b>Grid conditions %1</b> &nbsp; <span style=\"color:#555\">%2</span>")
            .arg(QString::fromStdString(Day_Text(day.Day.Day)),
                 QString::fromStdString(std::filesystem::weakly_canonical(dir, ec).string())
                     .toHtmlEscaped()),
        &page);
    QFont title_font = title->font();
    title_font.setPointSizeF(title_font.pointSizeF() * 1.2);
    title->setFont(title_font);
    title->setWordWrap(true);
    auto* charts = new Day_Charts(&page);
    layout->addWidget(title);
    layout->addWidget(charts, 1);
    page.resize(Png_Width, Png_Height);
    charts->Show_Day(std::make_shared<const Day_Records>(day.Day), zones, day.Events, day.Day.Day);
    // A first drawing lays the charts out at their size; the axes then fit that room, for the
    // drawing that is kept.
    page.grab();
    for (int pass = 0; pass < 3; ++pass)
        QApplication::processEvents();
    QFile out;
    const bool opened = file == "-" ? out.open(stdout, QIODevice::WriteOnly)
                                    : (out.setFileName(QString::fromLocal8Bit(file.c_str())),
                                       out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const auto format = Picture_Format_Of(file).value_or(Picture_Format::Png);
    if (!opened || !Draw_Picture(page, format, out) || !out.flush() ||
        out.error() != QFileDevice::NoError) {
        err << Program << "cannot write '" << file << "': " << out.errorString().toStdString()
            << '\n';
        return false;
    }
    return true;
}

} // namespace

int Write_Exports(const History_Options& options, std::ostream& err) {
    // Read day by day and dropped: a one-shot export holds about a day, never the years.
    std::optional<Day_Stream> stream;
    try {
        stream.emplace(options.Dir);
    } catch (const std::system_error& e) {
        err << Program << "cannot read '" << options.Dir.string() << "': " << e.what() << '\n';
        return History_Exit_No_Directory;
    }
    std::optional<Streamed_Day> picture;
    if (options.Png_File) {
        picture = Stream_One_Day(*stream, *options.Day);
        if (picture->Day.Records.empty()) {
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
                return Write_Events_Csv(*stream, options.From, options.To, out);
            },
            err);
    if (options.Records_Csv)
        written &= Write_Csv(
            *options.Records_Csv, "record",
            [&](std::ostream& out) {
                return Write_Records_Csv(*stream, options.From, options.To, out);
            },
            err);
    if (options.Stats_Exports()) {
        // One reading of the span for every statistics export.
        const Span_Stats stats = Stats_Of_Stream(
            *stream, options.From, options.To,
            {.Sustained_Minutes = options.Sustained_Minutes, .Gap_Minutes = options.Gap_Minutes});
        written &= Write_Stats_Files(
            stats,
            {options.Stats_Json, options.Profile_Csv, options.Histogram_Csv, options.Gaps_Csv},
            err);
        if (options.Report)
            written &= Write_Stats_Report(stats, options.Dir.string(),
                                          options.Letter ? Paper::Letter : Paper::A4,
                                          *options.Report, err);
    }
    if (options.OpenMetrics)
        written &= Write_OpenMetrics_File(*stream, options, err);
    if (picture)
        written &= Write_Picture(*picture, stream->Zones(), options.Dir, *options.Png_File, err);
    return written ? 0 : History_Exit_Export_Failed;
}

} // namespace tazel
