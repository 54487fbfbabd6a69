/*
 * Renders span statistics as a PDF. Write_Stats_Report opens a file or standard output and sets up
 * a writer at 72 dots an inch, so painter units are points. It then passes a Page_Flow to
 * Write_Pages. Page_Flow keeps one y cursor that every title, line, table and chart box advances,
 * starting a new page when the next piece would pass the bottom. Write_Pages lays out, in order,
 * the summary table, histogram, hour profile, step table, heatmap, monthly table, sustained
 * excursions and data-quality findings. Each chart draws into a rectangle taken from the flow, and
 * long lists stop at Rows_Listed.
 */
#include "stats_report.h"

#include "frequency_band.h"
#include "offscreen_app.h"

#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace tazel {

namespace {

// Points, at the writer's 72 dots an inch.
constexpr double Body_Size = 8.5;
// The advance of every body line and table row; the Need calls reserve space in multiples of it.
constexpr double Line_Height = 12;
// Rows of each kind a report lists; the JSON lists them all. Simulated or faulty data can have
// spikes by the ten thousand, which would be hundreds of pages nobody reads.
constexpr size_t Rows_Listed = 60;

// Text from the statistics and the directory name is decoded with the local 8-bit encoding.
QString Text(const std::string& text) {
    return QString::fromLocal8Bit(text);
}

// "-" for a missing value; otherwise fixed-point with `decimals` places, so 1.23456 with the
// default gives "1.235".
std::string Fixed(std::optional<double> value, int decimals = 3) {
    if (!value)
        return "-";
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, *value);
    return text;
}

// A percentage with four decimals: 1 of 1440 gives "0.0694 %". A whole of zero or less gives "-"
// instead of dividing by it.
std::string Share_Text(std::int64_t part, std::int64_t whole) {
    if (whole <= 0)
        return "-";
    char text[48];
    std::snprintf(text, sizeof text, "%.4f %%", 100.0 * static_cast<double>(part) / whole);
    return text;
}

// "2013-01-04 14:05 CST": what a reader of a printed page wants of a record's time.
std::string When(const Record_Time& t) {
    // The zone is appended, after a space, only when the record has one.
    return Day_Text(Day_Of(t)) + " " + Clock_Text(t) + (t.Zone.empty() ? "" : " " + t.Zone);
}

// Lays text, tables and charts down the pages, starting a new page where one would not fit.
class Page_Flow {
public:
    // Read once, after Write_Stats_Report has set the page size, margins and resolution, so these
    // are the printable area in points.
    Page_Flow(QPdfWriter& pdf, QPainter& painter) : pdf_(pdf), p_(painter) {
        width_ = pdf.width();
        height_ = pdf.height();
    }
    double Width() const { return width_; }
    // Breaks the page only when the piece does not fit and something already stands on this page.
    // A piece taller than a whole page is drawn from the top of the current page instead of
    // starting empty pages without end.
    void Need(double height) {
        if (y_ + height > height_ && y_ > 0) {
            pdf_.newPage();
            y_ = 0;
        }
    }
    void Gap(double height) { y_ += height; }
    void Title(const std::string& text) {
        // Reserves 30 points for a 24-point box; the cursor then moves 28.
        Need(30);
        p_.setFont(QFont("DejaVu Sans", 16, QFont::Bold));
        p_.drawText(QRectF(0, y_, width_, 24), Qt::AlignLeft | Qt::AlignVCenter, Text(text));
        y_ += 28;
    }
    // room_after keeps a heading from being stranded at the bottom of a page. By default it
    // reserves three lines; the charts pass their box's height plus a margin, 200 for a 190-point
    // box and 330 for a 320-point one.
    void Heading(const std::string& text, double room_after = 3 * Line_Height) {
        Need(22 + room_after);
        y_ += 6;
        p_.setFont(QFont("DejaVu Sans", 11, QFont::Bold));
        p_.drawText(QRectF(0, y_, width_, 16), Qt::AlignLeft | Qt::AlignVCenter, Text(text));
        y_ += 18;
    }
    void Line(const std::string& text, bool bold = false) {
        Need(Line_Height);
        p_.setFont(QFont("DejaVu Sans", Body_Size, bold ? QFont::Bold : QFont::Normal));
        p_.drawText(QRectF(0, y_, width_, Line_Height), Qt::AlignLeft | Qt::AlignVCenter,
                    Text(text));
        y_ += Line_Height;
    }
    // Columns by share of the width; the header again on each new page.
    void Table(const std::vector<std::string>& header, const std::vector<double>& shares,
               const std::vector<std::vector<std::string>>& rows) {
        // The first cell is left-aligned and the rest right-aligned, each inset 4 points from its
        // column's right edge. Cells beyond the shares given are not drawn.
        auto row_at = [&](const std::vector<std::string>& cells, bool bold) {
            p_.setFont(QFont("DejaVu Sans", Body_Size, bold ? QFont::Bold : QFont::Normal));
            double x = 0;
            for (size_t i = 0; i < cells.size() && i < shares.size(); ++i) {
                const double w = shares[i] * width_;
                p_.drawText(QRectF(x, y_, w - 4, Line_Height),
                            (i == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                            Text(cells[i]));
                x += w;
            }
            y_ += Line_Height;
        };
        // Room for the header and at least one row, so a header never ends a page alone.
        Need(2 * Line_Height);
        row_at(header, true);
        p_.drawLine(QPointF(0, y_), QPointF(width_, y_));
        for (const auto& row : rows) {
            // When the next row would pass the bottom, Need breaks the page, since y_ is then
            // above 0, and the header and rule are drawn again.
            if (y_ + Line_Height > height_) {
                Need(2 * Line_Height);
                row_at(header, true);
                p_.drawLine(QPointF(0, y_), QPointF(width_, y_));
            }
            row_at(row, false);
        }
    }
    // A rectangle of the given height across the page, for a chart.
    QRectF Box(double height) {
        // The cursor moves past the box at once; the caller draws inside the returned rectangle.
        Need(height);
        const QRectF box(0, y_, width_, height);
        y_ += height;
        return box;
    }
    QPainter& Painter() { return p_; }

private:
    QPdfWriter& pdf_;
    QPainter& p_;
    double width_ = 0, height_ = 0, y_ = 0;
};

// Axes around `plot` inside `box`, with the y axis's labels from `low` to `high`.
QRectF Axes(QPainter& p, const QRectF& box, double low, double high, const std::string& y_label,
            const std::string& x_label) {
    // Leaves 42 points on the left for the value labels and the rotated title, and 30 at the
    // bottom for tick labels and the x title.
    const QRectF plot(box.left() + 42, box.top() + 6, box.width() - 50, box.height() - 30);
    p.setFont(QFont("DejaVu Sans", 7));
    p.setPen(QPen(Qt::black, 0.6));
    p.drawRect(plot);
    for (int i = 0; i <= 4; ++i) {
        // Five labels at quarters of the range. From 0 to 8 they read 0.0, 2.0, 4.0, 6.0 and 8.0;
        // with a range of 20 or more they lose the decimal.
        const double value = low + (high - low) * i / 4;
        const double y = plot.bottom() - plot.height() * i / 4;
        p.drawLine(QPointF(plot.left() - 3, y), QPointF(plot.left(), y));
        char text[32];
        std::snprintf(text, sizeof text, std::fabs(high - low) >= 20 ? "%.0f" : "%.1f", value);
        p.drawText(QRectF(box.left(), y - 6, 37, 12), Qt::AlignRight | Qt::AlignVCenter, text);
    }
    p.save();
    // The y title is drawn rotated a quarter turn around a point left of the plot's middle; save
    // and restore undo the turn.
    p.translate(box.left() + 6, plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-60, -6, 120, 12), Qt::AlignCenter, Text(y_label));
    p.restore();
    p.drawText(QRectF(plot.left(), plot.bottom() + 12, plot.width(), 12), Qt::AlignCenter,
               Text(x_label));
    return plot;
}

void X_Ticks(QPainter& p, const QRectF& plot, double low, double high, double step,
             const std::function<std::string(double)>& label) {
    p.setFont(QFont("DejaVu Sans", 7));
    // The first tick is the first multiple of `step` at or above `low`. The 1e-9 lets the last
    // tick at `high` survive rounding. From -0.5 to 59.5 by 5 this gives 0, 5, ..., 55.
    for (double v = std::ceil(low / step) * step; v <= high + 1e-9; v += step) {
        const double x = plot.left() + plot.width() * (v - low) / (high - low);
        p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 3));
        p.drawText(QRectF(x - 30, plot.bottom() + 2, 60, 10), Qt::AlignCenter, Text(label(v)));
    }
}

void Draw_Histogram(Page_Flow& flow, const Span_Stats& s) {
    const auto& h = s.Values.Histogram;
    if (h.empty())
        return;
    // The middle 99.8 % and a little: a rare minute far out would leave the rest a sliver.
    const auto& pc = s.Values.Percentiles;
    // The first and last percentiles listed, as bins, widened by 5 bins on each side.
    const std::int64_t low = Millihertz_Bin(pc.front().Value) - 5;
    const std::int64_t high = Millihertz_Bin(pc.back().Value) + 5;
    // most starts at 1, so bar heights never divide by zero. Minutes in bins outside the range are
    // counted for the note below.
    std::int64_t most = 1, left_out = 0;
    for (const auto& [bin, count] : h) {
        if (bin < low || bin > high)
            left_out += count;
        else
            most = std::max(most, count);
    }
    flow.Heading("Distribution of the deviation from 60 Hz, 1 mHz bins", 200);
    QPainter& p = flow.Painter();
    const QRectF plot =
        Axes(p, flow.Box(190), 0, static_cast<double>(most), "minutes", "deviation, mHz");
    // One slot per bin across the span, both ends included.
    const double bin_width = plot.width() / static_cast<double>(high - low + 1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 110, 170));
    for (const auto& [bin, count] : h) {
        if (bin < low || bin > high)
            continue;
        const double bar = plot.height() * static_cast<double>(count) / static_cast<double>(most);
        // At least 0.3 points wide, so a bar stays visible when the bins are many.
        p.drawRect(QRectF(plot.left() + bin_width * static_cast<double>(bin - low),
                          plot.bottom() - bar, std::max(bin_width * 0.9, 0.3), bar));
    }
    p.setPen(QPen(Qt::black, 0.6));
    p.setBrush(Qt::NoBrush);
    const double span = static_cast<double>(high - low + 1);
    // Tick spacing by span: 61 bins gives ticks every 10 mHz, 250 bins every 50.
    const double step = span > 200 ? 50 : span > 80 ? 20 : span > 30 ? 10 : 5;
    // The axis runs to high + 1, so the last bin's right edge meets the plot's right side.
    X_Ticks(p, plot, static_cast<double>(low), static_cast<double>(high + 1), step,
            [](double v) { return std::to_string(static_cast<long long>(std::lround(v))); });
    if (left_out)
        flow.Line(std::to_string(left_out) + " minutes beyond the chart's range (see lowest and "
                                             "highest above).");
}

void Draw_Hour_Profile(Page_Flow& flow, const Span_Stats& s) {
    // low and high cover the lowest and highest readings of every minute that has records,
    // converted from nanohertz to millihertz.
    double low = 0, high = 0;
    bool any = false;
    for (const auto& m : s.Minute_Of_Hour)
        if (m.Count) {
            const double lo = static_cast<double>(m.Lowest) / Nanohertz_Per_Millihertz;
            const double hi = static_cast<double>(m.Highest) / Nanohertz_Per_Millihertz;
            low = any ? std::min(low, lo) : lo;
            high = any ? std::max(high, hi) : hi;
            any = true;
        }
    if (!any)
        return;
    // Widened to at least 1 mHz, so a flat profile still has an axis and the y scale does not
    // divide by zero.
    if (high - low < 1)
        high = low + 1;
    flow.Heading("Around the hour: mean (line) and lowest to highest (band) by minute", 200);
    QPainter& p = flow.Painter();
    const QRectF plot = Axes(p, flow.Box(190), low, high, "mHz", "minute of the hour");
    auto at = [&](size_t minute, double mhz) {
        // Each minute sits at the middle of its sixtieth of the width.
        return QPointF(plot.left() + plot.width() * (static_cast<double>(minute) + 0.5) / 60,
                       plot.bottom() - plot.height() * (mhz - low) / (high - low));
    };
    QPainterPath band, mean;
    std::vector<QPointF> top, bottom;
    for (size_t m = 0; m < 60; ++m) {
        const auto& r = s.Minute_Of_Hour[m];
        if (!r.Count)
            continue;
        top.push_back(at(m, static_cast<double>(r.Highest) / Nanohertz_Per_Millihertz));
        bottom.push_back(at(m, static_cast<double>(r.Lowest) / Nanohertz_Per_Millihertz));
        const QPointF point = at(m, *r.Mean());
        // The first minute with records starts the mean line; each later one extends it.
        mean.isEmpty() ? mean.moveTo(point) : mean.lineTo(point);
    }
    // One closed outline: along the highest readings left to right, then back along the lowest
    // right to left. Minutes without records are skipped in both, so the band joins across them.
    band.moveTo(top.front());
    for (const auto& point : top)
        band.lineTo(point);
    for (auto it = bottom.rbegin(); it != bottom.rend(); ++it)
        band.lineTo(*it);
    band.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(170, 200, 230));
    p.drawPath(band);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(20, 60, 130), 1.2));
    p.drawPath(mean);
    p.setPen(QPen(Qt::black, 0.6));
    X_Ticks(p, plot, -0.5, 59.5, 5,
            [](double v) { return std::to_string(static_cast<long long>(std::lround(v))); });
}

// Blue below 60 Hz, red above, white at it; `reach` millihertz is full colour.
QColor Heat_Colour(double mhz, double reach) {
    // Linear in the deviation. With a reach of 20, -10 mHz gives t = -0.5 and fade 127, a light
    // blue (127, 127, 255); 20 or more either way is full colour.
    const double t = std::clamp(mhz / reach, -1.0, 1.0);
    const int fade = static_cast<int>(255 * (1 - std::fabs(t)));
    return t < 0 ? QColor(fade, fade, 255) : QColor(255, fade, fade);
}

void Draw_Heatmap(Page_Flow& flow, const Span_Stats& s) {
    if (s.Days.empty())
        return;
    // The largest absolute hourly mean in the span, at least 1, so the strongest cell is full
    // colour and the scale never divides by zero.
    double reach = 1;
    for (const auto& row : s.Days)
        for (size_t h = 0; h < 24; ++h)
            if (row.Hour_Count[h])
                reach = std::max(reach, std::fabs(static_cast<double>(row.Hour_Sum[h]) /
                                                  row.Hour_Count[h] / Nanohertz_Per_Millihertz));
    char legend[96];
    std::snprintf(legend, sizeof legend,
                  "Heatmap: mean deviation by day and hour (blue -%.0f, white 0, red +%.0f mHz)",
                  reach, reach);
    flow.Heading(legend, 330);
    QPainter& p = flow.Painter();
    const QRectF box = flow.Box(320);
    const QRectF plot(box.left() + 60, box.top() + 4, box.width() - 70, box.height() - 26);
    const std::int64_t first = Days_From_Civil(s.From.Year, s.From.Month, s.From.Day);
    const std::int64_t last = Days_From_Civil(s.To.Year, s.To.Month, s.To.Day);
    // Rows stand for the whole span from From to To. A day missing from s.Days leaves its row
    // blank rather than closing up the rows around it.
    const double days = static_cast<double>(last - first + 1);
    const double row_height = plot.height() / days;
    p.setPen(Qt::NoPen);
    for (const auto& row : s.Days) {
        const double y =
            plot.top() +
            row_height * static_cast<double>(
                             Days_From_Civil(row.Day.Year, row.Day.Month, row.Day.Day) - first);
        // Hours without records are left unpainted, so white means "not recorded" as well as
        // "exactly 0".
        for (size_t h = 0; h < 24; ++h) {
            if (!row.Hour_Count[h])
                continue;
            p.setBrush(Heat_Colour(static_cast<double>(row.Hour_Sum[h]) / row.Hour_Count[h] /
                                       Nanohertz_Per_Millihertz,
                                   reach));
            // A hair wider and taller than the cell, so no seam shows between cells.
            p.drawRect(QRectF(plot.left() + plot.width() * static_cast<double>(h) / 24, y,
                              plot.width() / 24 + 0.3, row_height + 0.3));
        }
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 0.6));
    p.drawRect(plot);
    p.setFont(QFont("DejaVu Sans", 7));
    // A label on the first day of each month (or each day, for a short span), where it fits.
    double last_label = -100;
    for (const auto& row : s.Days) {
        const double y =
            plot.top() +
            row_height * static_cast<double>(
                             Days_From_Civil(row.Day.Year, row.Day.Month, row.Day.Day) - first);
        // Over 62 days, only the first row and the first of each month get a label. Any label
        // closer than 10 points below the previous one is skipped, so labels never overlap.
        if ((days > 62 && row.Day.Day != 1 && &row != &s.Days.front()) || y - last_label < 10)
            continue;
        p.drawText(QRectF(box.left(), y - 1, 56, 10), Qt::AlignRight | Qt::AlignTop,
                   Text(Day_Text(row.Day)));
        last_label = y;
    }
    // Ticks every 3 hours, 00:00 to 24:00, with 24 at the plot's right edge.
    X_Ticks(p, plot, 0, 24, 3, [](double v) {
        char text[8];
        std::snprintf(text, sizeof text, "%02d:00", static_cast<int>(v));
        return std::string(text);
    });
}

void Write_Pages(Page_Flow& flow, const Span_Stats& s, const std::string& directory) {
    const Distribution& d = s.Values;
    flow.Title("Grid frequency statistics");
    // A span with neither a first record nor any minutes says so rather than printing its bounds.
    flow.Line(s.First || s.Span_Minutes ? "Span: " + Day_Text(s.From) + " to " + Day_Text(s.To)
                                        : "Span: no records");
    flow.Line("Directory: " + directory);
    flow.Line("Deviation from 60 Hz as recorded, in mHz; band " + Band_Limit_Text(Band_Low_Hz) +
              " to " + Band_Limit_Text(Band_High_Hz) + " Hz.");
    flow.Heading("Summary");
    std::vector<std::vector<std::string>> rows = {
        {"Recorded minutes", std::to_string(s.Records) + " of " + std::to_string(s.Span_Minutes) +
                                 " (" + Share_Text(s.Records, s.Span_Minutes) + ")"},
        {"Mean, standard deviation",
         Fixed(d.All.Mean()) + " mHz, " + Fixed(d.All.Standard_Deviation()) + " mHz"},
        {"Lowest", d.Lowest
                       ? Millihertz_Text(d.Lowest->Value) + " mHz, first at " + When(d.Lowest->At)
                       : "-"},
        {"Highest",
         d.Highest ? Millihertz_Text(d.Highest->Value) + " mHz, first at " + When(d.Highest->At)
                   : "-"},
        {"Outside the band, low",
         std::to_string(d.Outside_Low) + " (" + Share_Text(d.Outside_Low, d.All.Count) + ")"},
        {"Outside the band, high",
         std::to_string(d.Outside_High) + " (" + Share_Text(d.Outside_High, d.All.Count) + ")"},
    };
    // One row per threshold in Beyond_Millihertz, matched by index to d.Beyond.
    for (size_t i = 0; i < Beyond_Millihertz.size(); ++i)
        rows.push_back(
            {"Beyond +/-" + std::to_string(Beyond_Millihertz[i]) + " mHz",
             std::to_string(d.Beyond[i]) + " (" + Share_Text(d.Beyond[i], d.All.Count) + ")"});
    // Two rows of percentiles: one would not fit the page's width.
    for (size_t half = 0; half < 2; ++half) {
        std::string percentiles;
        // The first five percentiles go in the first row and the next five in the second; any
        // beyond ten are not shown. %g drops trailing zeros from the label.
        for (size_t i = half * 5; i < d.Percentiles.size() && i < half * 5 + 5; ++i) {
            char label[16];
            std::snprintf(label, sizeof label, "%g%%", d.Percentiles[i].Thousandths / 1000.0);
            percentiles += std::string(percentiles.empty() ? "" : ",  ") + label + " " +
                           Millihertz_Text(d.Percentiles[i].Value);
        }
        // The second row's label is blank so the two read as one entry; a row with no percentiles
        // shows "-".
        rows.push_back({half == 0 ? "Percentiles (nearest rank)" : "",
                        percentiles.empty() ? "-" : percentiles});
    }
    rows.push_back(
        {"Sustained excursions (>= " + std::to_string(s.Options.Sustained_Minutes) + " min)",
         std::to_string(s.Sustained.size())});
    flow.Table({"Figure", "Value"}, {0.3, 0.7}, rows);
    Draw_Histogram(flow, s);

    Draw_Hour_Profile(flow, s);
    flow.Heading("Hour-boundary steps: mean of :00-:02 less mean of :57-:59 (and at :15, :30, "
                 ":45)");
    rows.clear();
    // One row per boundary minute, with the first of its largest steps and when it happened.
    for (const auto& b : s.Steps) {
        char at[8];
        std::snprintf(at, sizeof at, ":%02d", b.Minute);
        rows.push_back(
            {at, std::to_string(b.Steps.Count), Fixed(b.Mean()), Fixed(b.Standard_Deviation()),
             b.Largest.empty()
                 ? "-"
                 : Fixed(b.Largest.front().Millihertz()) + " at " + When(b.Largest.front().At)});
    }
    flow.Table({"Boundary", "Hours", "Mean mHz", "Std mHz", "Largest"},
               {0.12, 0.12, 0.14, 0.14, 0.48}, rows);
    Draw_Heatmap(flow, s);

    flow.Heading("By month");
    rows.clear();
    // Each month is named by the first 7 characters of its day's text.
    for (const auto& m : s.Months)
        rows.push_back({Day_Text(m.Day).substr(0, 7), std::to_string(m.Values.Count),
                        Fixed(m.Values.Mean()), Fixed(m.Values.Standard_Deviation()),
                        std::to_string(m.Outside_Low) + " / " + std::to_string(m.Outside_High),
                        std::to_string(m.Events_Low) + " / " + std::to_string(m.Events_High),
                        std::to_string(m.Sustained_Low) + " / " + std::to_string(m.Sustained_High),
                        m.Largest_Step ? Fixed(m.Largest_Step->Millihertz(), 1) : "-"});
    flow.Table({"Month", "Records", "Mean", "Std", "Outside L/H", "Events L/H", "Sustained L/H",
                "Largest step"},
               {0.1, 0.1, 0.1, 0.1, 0.15, 0.15, 0.15, 0.15}, rows);

    flow.Heading("Sustained excursions (at least " + std::to_string(s.Options.Sustained_Minutes) +
                 " minutes)");
    rows.clear();
    for (const auto& e : s.Sustained) {
        // Stops at Rows_Listed; the note after the table gives the rest's count.
        if (rows.size() == Rows_Listed)
            break;
        rows.push_back({std::string(Side_Text(e.Side)), When(e.First), When(e.Last),
                        std::to_string(e.Minutes), e.Extreme_Text + " Hz"});
    }
    if (rows.empty())
        flow.Line("None.");
    else
        flow.Table({"Side", "Start", "End", "Minutes", "Extreme"}, {0.1, 0.3, 0.3, 0.12, 0.18},
                   rows);
    if (s.Sustained.size() > rows.size())
        flow.Line("The first " + std::to_string(rows.size()) + " of " +
                  std::to_string(s.Sustained.size()) + "; --stats-json lists them all.");

    flow.Heading("Data quality");
    flow.Line("Recorded " + std::to_string(s.Records) + " of the span's " +
              std::to_string(s.Span_Minutes) + " minutes (" +
              Share_Text(s.Records, s.Span_Minutes) + ").");
    rows.clear();
    std::vector<std::string> more;
    // Adds "N more ..." to the notes printed after the table when a list was cut.
    auto listed = [&](size_t total, size_t shown, const char* what) {
        if (total > shown)
            more.push_back(std::to_string(total - shown) + " more " + what);
    };
    // Each kind of finding is capped at Rows_Listed on its own, so the one table can hold up to
    // three times that.
    for (size_t i = 0; i < s.Gaps.size() && i < Rows_Listed; ++i) {
        const auto& g = s.Gaps[i];
        rows.push_back({"gap", When(g.Start), When(g.End), std::to_string(g.Minutes) + " min"});
    }
    listed(s.Gaps.size(), Rows_Listed, "gaps");
    for (size_t i = 0; i < s.Stuck.size() && i < Rows_Listed; ++i) {
        const auto& r = s.Stuck[i];
        rows.push_back({"stuck at " + Millihertz_Text(r.Value) + " mHz", When(r.First),
                        When(r.Last), std::to_string(r.Records) + " records"});
    }
    listed(s.Stuck.size(), Rows_Listed, "stuck values");
    for (size_t i = 0; i < s.Spikes.size() && i < Rows_Listed; ++i) {
        const auto& sp = s.Spikes[i];
        rows.push_back({std::string("spike ") + (sp.Above ? "high" : "low"), When(sp.At), "",
                        Millihertz_Text(sp.Value) + " mHz (" + Millihertz_Text(sp.Previous) + ", " +
                            Millihertz_Text(sp.Next) + ")"});
    }
    listed(s.Spikes.size(), Rows_Listed, "spikes");
    // The counts are the full totals, not the rows listed.
    flow.Line(std::to_string(s.Gaps.size()) + " gaps of " + std::to_string(s.Options.Gap_Minutes) +
              " minutes or more, " + std::to_string(s.Stuck.size()) + " stuck values, " +
              std::to_string(s.Spikes.size()) + " spikes.");
    if (!rows.empty())
        flow.Table({"Finding", "From", "To", "Size"}, {0.22, 0.28, 0.28, 0.22}, rows);
    for (const auto& line : more)
        flow.Line("And " + line + "; --stats-json lists them all.");
}

} // namespace

bool Write_Stats_Report(const Span_Stats& stats, const std::string& directory, Paper paper,
                        const std::string& file, std::ostream& err) {
    // Held for the whole function, so the writer and painter below have an application to draw
    // with. It is null when the program already has one, and that one is used.
    const auto app = Offscreen_App<QGuiApplication>();
    QFile out;
    // "-" wraps the process's standard output; any other name is opened and truncated.
    const bool opened = file == "-" ? out.open(stdout, QIODevice::WriteOnly)
                                    : (out.setFileName(QString::fromLocal8Bit(file.c_str())),
                                       out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    if (!opened) {
        err << "Tazel_Morvish_History: cannot write '" << file
            << "': " << out.errorString().toStdString() << '\n';
        return false;
    }
    {
        QPdfWriter pdf(&out);
        pdf.setTitle("Grid frequency statistics");
        pdf.setCreator("Tazel_Morvish_History");
        pdf.setPageSize(QPageSize(paper == Paper::A4 ? QPageSize::A4 : QPageSize::Letter));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        // 72 dots an inch makes one painter unit one point, the unit of every size in this file.
        pdf.setResolution(72);
        QPainter painter(&pdf);
        Page_Flow flow(pdf, painter);
        Write_Pages(flow, stats, directory);
        // end() finishes the document; if it fails, the output is incomplete and the function
        // reports failure.
        if (!painter.end()) {
            err << "Tazel_Morvish_History: cannot write '" << file << "'\n";
            return false;
        }
    }
    // A flush or device error after the writer finished, such as a full disk, still fails the
    // export.
    if (!out.flush() || out.error() != QFileDevice::NoError) {
        err << "Tazel_Morvish_History: cannot write '" << file
            << "': " << out.errorString().toStdString() << '\n';
        return false;
    }
    return true;
}

} // namespace tazel
