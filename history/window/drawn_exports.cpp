#include "drawn_exports.h"

#include "day_charts.h"
#include "offscreen_app.h"
#include "stats_report.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <memory>

namespace tazel {

namespace {

constexpr const char* Program = "Tazel_Morvish_History: ";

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
    const auto app = Offscreen_App<QApplication>();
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

Drawn_Exports Qt_Drawn_Exports() {
    return {Write_Picture,
            [](const Span_Stats& stats, const History_Options& options, std::ostream& err) {
                return Write_Stats_Report(stats, options.Dir.string(),
                                          options.Letter ? Paper::Letter : Paper::A4,
                                          *options.Report, err);
            }};
}

} // namespace tazel
