#include "day_charts.h"

#include "chart_axes.h"
#include "chart_scale.h"
#include "frequency_band.h"
#include "number_text.h"
#include "reading_palette.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsLineItem>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScatterSeries>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace tazel {

namespace {

constexpr qint64 Msecs_Per_Day = 86400000;
constexpr int Readings_Shown_Ms = 10 * 60 * 1000;

struct Chart_Line {
    Record_Field Field; // one of the Stored_Readings
    Palette_Colour Colour;
    bool Right_Axis = false;
};

struct Value_Axis_Layout {
    const char* Title = nullptr; // none: the chart has no axis on that side
    double Finest = 1;           // the finest step between ticks
};

struct Chart_Layout {
    Value_Axis_Layout Left, Right;
    std::vector<Chart_Line> Lines;
    int Stretch; // its share of the height
    int Least_Height;
};

// The five charts, top to bottom: every one of their parts is built from this table.
const Chart_Layout Layouts[Day_Chart_Count] = {
    {{"Hz", 0.01}, {}, {{Record_Field::Frequency, Palette_Colour::Frequency}}, 5, 170},
    {{"s", 0.01}, {}, {{Record_Field::Time_Error, Palette_Colour::Time_Error}}, 3, 95},
    {{"MW", 1},
     {},
     {{Record_Field::Demand, Palette_Colour::Demand},
      {Record_Field::Capacity, Palette_Colour::Capacity}},
     3,
     95},
    {{"MW", 1},
     {"%", 0.1},
     {{Record_Field::Wind, Palette_Colour::Wind},
      {Record_Field::Wind_Percent, Palette_Colour::Wind_Percent, true}},
     3,
     95},
    {{"MW", 1}, {}, {{Record_Field::DC_Net, Palette_Colour::DC_Net}}, 3, 95},
};

QColor Colour_Of(Palette_Colour colour, int alpha = 255) {
    const Palette_Entry& e = Palette_Of(colour);
    return QColor(e.Red, e.Green, e.Blue, alpha);
}

const QColor Band_Colour = Colour_Of(Palette_Colour::Band, Band_Shade_Alpha);
const QColor Low_Colour = Colour_Of(Palette_Colour::Low_Side, Side_Shade_Alpha);
const QColor High_Colour = Colour_Of(Palette_Colour::High_Side, Side_Shade_Alpha);
// The events' shading runs far past any axis: the plot clips it to whatever is in view.
constexpr double Shade_Low = -1000, Shade_High = 1000;

const QString Band_Name = QString("band %1-%2")
                              .arg(static_cast<double>(Band_Low_Hz), 0, 'f', 2)
                              .arg(static_cast<double>(Band_High_Hz), 0, 'f', 2);

const Record_Reading& Reading_Of(Record_Field field) {
    return Record_Readings[Reading_Index(field)];
}

QString Text_Of(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A reading's name within a line of text: "net DC", "wind share".
QString Name_In_Text(const Record_Reading& reading) {
    QString name = Text_Of(reading.Name);
    name[0] = name[0].toLower();
    return name;
}

// A line's name in its chart's key; with its unit where the chart has two axes, which do not
// say which line is whose.
QString Line_Name(const Chart_Layout& layout, const Chart_Line& line) {
    const Record_Reading& reading = Reading_Of(line.Field);
    return layout.Right.Title ? Name_In_Text(reading) + " " + Text_Of(reading.Unit)
                              : Name_In_Text(reading);
}

QString Key_Entry(const QColor& colour, const QString& name) {
    // Non-breaking within an entry, a plain space between entries: the key wraps between them.
    // A shading's square as the shading looks on the chart's white.
    const double a = colour.alphaF();
    const QColor on_white(static_cast<int>(colour.red() * a + 255 * (1 - a)),
                          static_cast<int>(colour.green() * a + 255 * (1 - a)),
                          static_cast<int>(colour.blue() * a + 255 * (1 - a)));
    return QString("<span style=\"color:%1\">&#9632;</span>&nbsp;%2")
        .arg(on_white.name(), QString(name).toHtmlEscaped().replace(' ', "&nbsp;"));
}

QString Key_Of(Day_Chart which) {
    QStringList entries;
    const Chart_Layout& layout = Layouts[static_cast<int>(which)];
    for (const Chart_Line& line : layout.Lines)
        entries << Key_Entry(Colour_Of(line.Colour), Line_Name(layout, line));
    if (which == Day_Chart::Frequency)
        entries << Key_Entry(Colour_Of(Palette_Colour::Band), Band_Name + " Hz")
                << Key_Entry(Low_Colour, "low excursion")
                << Key_Entry(High_Colour, "high excursion");
    return entries.join(" &nbsp; ");
}

QValueAxis* Value_Axis_On(QChart* chart, Qt::Alignment side) {
    for (auto* axis : chart->axes(Qt::Vertical))
        if (axis->alignment() == side)
            return qobject_cast<QValueAxis*>(axis);
    return nullptr;
}

void Attach(QChart* chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y) {
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

// The area between two lines. It does not take the lines as its own, so it is made their parent:
// removing the area from a chart then frees them too, on every day shown and at exit.
QAreaSeries* Area_Between(QLineSeries* upper, QLineSeries* lower) {
    auto* area = new QAreaSeries(upper, lower);
    upper->setParent(area);
    lower->setParent(area);
    return area;
}

// A filled span of the time axis from `low` to `high`.
QAreaSeries* Span(qint64 from_msecs, qint64 to_msecs, double low, double high) {
    auto* upper = new QLineSeries;
    auto* lower = new QLineSeries;
    upper->append(static_cast<qreal>(from_msecs), high);
    upper->append(static_cast<qreal>(to_msecs), high);
    lower->append(static_cast<qreal>(from_msecs), low);
    lower->append(static_cast<qreal>(to_msecs), low);
    auto* area = Area_Between(upper, lower);
    area->setPen(Qt::NoPen);
    return area;
}

} // namespace

Day_Charts::Day_Charts(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    QFont key_font = font();
    key_font.setPointSizeF(key_font.pointSizeF() * 0.9);
    for (int i = 0; i < Day_Chart_Count; ++i) {
        const auto which = static_cast<Day_Chart>(i);
        auto* chart = new QChart;
        chart->setAnimationOptions(QChart::NoAnimation);
        // The key above the chart is a label that wraps: the chart's own legend cuts names short
        // when the chart is narrow.
        chart->legend()->hide();
        // Room for half a label beyond the plot's top and right edges, where the highest value
        // and the last time sit: without it Qt leaves them out.
        chart->setMargins(QMargins(2, 8, 18, 0));
        chart->setBackgroundRoundness(0);
        auto* legend = new QLabel(Key_Of(which), this);
        legend->setObjectName(QString("Legend_%1").arg(i));
        legend->setWordWrap(true);
        legend->setFont(key_font);
        legend->setContentsMargins(6, 2, 6, 0);
        auto* view = new QChartView(chart, this);
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumHeight(Layouts[i].Least_Height);
        view->viewport()->setMouseTracking(true);
        view->viewport()->installEventFilter(this);
        auto* crosshair = new QGraphicsLineItem(chart);
        crosshair->setPen(QPen(QColor(0, 0, 0, 110), 1, Qt::DashLine));
        crosshair->setZValue(100);
        crosshair->hide();
        // Queued: the labels a fit sets move the plot area again, and the next fit must see
        // where it settled.
        connect(
            chart, &QChart::plotAreaChanged, this, [this, which] { Fit_Axes_Of(which); },
            Qt::QueuedConnection);
        views_[static_cast<size_t>(i)] = view;
        legends_[static_cast<size_t>(i)] = legend;
        crosshairs_[static_cast<size_t>(i)] = crosshair;
        layout->addWidget(legend);
        layout->addWidget(view, Layouts[i].Stretch);
    }
    rubber_band_ = new QRubberBand(QRubberBand::Rectangle, this);
}

QChart* Day_Charts::Chart(Day_Chart which) const {
    return views_[static_cast<size_t>(which)]->chart();
}

void Day_Charts::Show_Day(const History& history, Day_Key day) {
    const auto on_day = history.Events_On(day);
    const std::vector<Excursion_Event> events(on_day.begin(), on_day.end());
    Show_Day(history.Store().Find_Day(day), history.Store().Zones(), events, day);
}

void Day_Charts::Show_Day(std::shared_ptr<const Day_Records> records, const Zone_Table& zones,
                          std::span<const Excursion_Event> events, Day_Key day) {
    Clear();
    zones_ = &zones;
    day_ = std::move(records);
    day_start_msecs_ = Days_From_Civil(day.Year, day.Month, day.Day) * Msecs_Per_Day;
    first_second_ = 0;
    last_second_ = 86400;
    if (!day_ || day_->Records.empty()) {
        series_ = {};
        return;
    }
    series_ = Make_Day_Series(*day_);
    Add_Axes();
    Add_Band_And_Events(events, day);
    Add_Lines();
    Fit_Axes();
}

void Day_Charts::Clear() {
    Hide_Crosshair();
    for (auto* view : views_) {
        QChart* chart = view->chart();
        chart->removeAllSeries();
        for (auto* axis : chart->axes()) {
            chart->removeAxis(axis);
            delete axis;
        }
    }
}

void Day_Charts::Add_Axes() {
    QFont title_font = font();
    title_font.setPointSizeF(title_font.pointSizeF() * 0.9);
    for (int i = 0; i < Day_Chart_Count; ++i) {
        QChart* chart = Chart(static_cast<Day_Chart>(i));
        auto* x = new QCategoryAxis;
        chart->addAxis(x, Qt::AlignBottom);
        for (auto [side, axis_layout] :
             {std::pair{Qt::AlignLeft, Layouts[i].Left}, {Qt::AlignRight, Layouts[i].Right}}) {
            if (!axis_layout.Title)
                continue;
            auto* y = new QValueAxis;
            y->setTitleText(axis_layout.Title);
            y->setTitleFont(title_font);
            chart->addAxis(y, side);
        }
    }
}

void Day_Charts::Add_Band_And_Events(std::span<const Excursion_Event> events, Day_Key day) {
    QChart* chart = Chart(Day_Chart::Frequency);
    auto* x = chart->axes(Qt::Horizontal).front();
    auto* y = Value_Axis_On(chart, Qt::AlignLeft);
    auto* band =
        Span(day_start_msecs_, day_start_msecs_ + Msecs_Per_Day, Band_Low_Hz, Band_High_Hz);
    band->setName(Band_Name);
    band->setBrush(Band_Colour);
    Attach(chart, band, x, y);
    // All the events of a side in one area: a comb along the time axis, up over each event's
    // minutes and down between them. A series each would cost the day's painting more than
    // its readings do.
    auto* low_events = new QLineSeries;
    auto* high_events = new QLineSeries;
    for (const auto& event : events) {
        const Day_Span span = Event_Span_On(event, day);
        const auto from = static_cast<qreal>(day_start_msecs_ + span.First_Second * qint64{1000});
        const auto to = static_cast<qreal>(day_start_msecs_ + span.Last_Second * qint64{1000});
        QLineSeries* comb = event.Side == Band_Side::Low ? low_events : high_events;
        comb->append(from, Shade_Low);
        comb->append(from, Shade_High);
        comb->append(to, Shade_High);
        comb->append(to, Shade_Low);
    }
    for (auto [comb, name, colour] : {std::tuple{low_events, "low excursion", Low_Colour},
                                      std::tuple{high_events, "high excursion", High_Colour}}) {
        if (comb->count() == 0) {
            delete comb;
            continue;
        }
        auto* floor_line = new QLineSeries;
        floor_line->append(static_cast<qreal>(day_start_msecs_), Shade_Low);
        floor_line->append(static_cast<qreal>(day_start_msecs_ + Msecs_Per_Day), Shade_Low);
        auto* area = Area_Between(comb, floor_line);
        area->setPen(Qt::NoPen);
        area->setBrush(colour);
        area->setName(name);
        Attach(chart, area, x, y);
    }
}

void Day_Charts::Add_Lines() {
    const auto& starts = series_.Stretch_Starts;
    for (int c = 0; c < Day_Chart_Count; ++c) {
        QChart* chart = Chart(static_cast<Day_Chart>(c));
        QAbstractAxis* x = chart->axes(Qt::Horizontal).front();
        for (const Chart_Line& line : Layouts[c].Lines) {
            QAbstractAxis* y =
                Value_Axis_On(chart, line.Right_Axis ? Qt::AlignRight : Qt::AlignLeft);
            const auto& values = series_.Of(line.Field);
            auto point = [&](size_t i) {
                return QPointF(
                    static_cast<qreal>(day_start_msecs_ + series_.Seconds[i] * qint64{1000}),
                    static_cast<qreal>(values[i]));
            };
            // Each stretch its own line, so a gap shows as one; a minute alone between gaps is
            // a dot.
            QScatterSeries* lone = nullptr;
            for (size_t s = 0; s < starts.size(); ++s) {
                const size_t begin = starts[s];
                const size_t end = s + 1 < starts.size() ? starts[s + 1] : values.size();
                if (end - begin == 1) {
                    if (!lone) {
                        lone = new QScatterSeries;
                        lone->setMarkerSize(5);
                        lone->setBorderColor(Colour_Of(line.Colour));
                    }
                    lone->append(point(begin));
                    continue;
                }
                QList<QPointF> points;
                points.reserve(static_cast<qsizetype>(end - begin));
                for (size_t i = begin; i < end; ++i)
                    points.append(point(i));
                auto* stretch = new QLineSeries;
                stretch->replace(points);
                stretch->setName(Line_Name(Layouts[c], line));
                Attach(chart, stretch, x, y);
                QPen pen(Colour_Of(line.Colour));
                pen.setWidthF(1.2);
                stretch->setPen(pen);
            }
            if (lone) {
                lone->setColor(Colour_Of(line.Colour));
                lone->setName(Line_Name(Layouts[c], line));
                Attach(chart, lone, x, y);
            }
        }
    }
}

void Day_Charts::Zoom_To(int first_second, int last_second) {
    first_second_ = std::clamp(std::min(first_second, last_second), 0, 86400 - 60);
    last_second_ = std::clamp(std::max(first_second, last_second), first_second_ + 60, 86400);
    Hide_Crosshair();
    Fit_Axes();
}

void Day_Charts::Whole_Day() {
    Zoom_To(0, 86400);
}

void Day_Charts::Fit_Axes() {
    for (int i = 0; i < Day_Chart_Count; ++i)
        Fit_Axes_Of(static_cast<Day_Chart>(i));
}

void Day_Charts::Fit_Axes_Of(Day_Chart which) {
    QChart* chart = Chart(which);
    if (fitting_ || series_.Seconds.empty() || chart->axes().isEmpty())
        return;
    // Setting the labels moves the plot area, which asks for a fit again: one is enough.
    fitting_ = true;
    const QRectF plot = chart->plotArea();
    Fit_Time_Axis(qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).front()),
                  day_start_msecs_, first_second_, last_second_, plot.width());
    const Chart_Layout& layout = Layouts[static_cast<int>(which)];
    for (const bool right : {false, true}) {
        QValueAxis* axis = Value_Axis_On(chart, right ? Qt::AlignRight : Qt::AlignLeft);
        if (!axis)
            continue;
        std::optional<std::pair<float, float>> range;
        for (const Chart_Line& line : layout.Lines) {
            if (line.Right_Axis != right)
                continue;
            auto in_view =
                Range_In_View(series_.Seconds, series_.Of(line.Field), first_second_, last_second_);
            // A span with no record in it keeps the day's range rather than an empty axis.
            if (!in_view)
                in_view = Range_In_View(series_.Seconds, series_.Of(line.Field), 0, 86400);
            if (in_view && range)
                range = std::pair{std::min(range->first, in_view->first),
                                  std::max(range->second, in_view->second)};
            else if (in_view)
                range = in_view;
        }
        if (!range)
            continue;
        double low = range->first, high = range->second;
        if (which == Day_Chart::Frequency) {
            // The band stays in view, whatever the readings do.
            low = std::min(low, static_cast<double>(Band_Low_Hz));
            high = std::max(high, static_cast<double>(Band_High_Hz));
        }
        Fit_Value_Axis(axis, low, high, (right ? layout.Right : layout.Left).Finest, plot.height());
    }
    fitting_ = false;
}

std::optional<double> Day_Charts::Second_At(QChartView* view, const QPoint& at) const {
    QChart* chart = view->chart();
    if (series_.Seconds.empty() || chart->series().isEmpty())
        return std::nullopt;
    const QPointF in_chart = chart->mapFromScene(view->mapToScene(at));
    if (in_chart.x() < chart->plotArea().left() || in_chart.x() > chart->plotArea().right())
        return std::nullopt;
    const QPointF value = chart->mapToValue(in_chart);
    return (value.x() - static_cast<double>(day_start_msecs_)) / 1000.0;
}

QString Day_Charts::Readings_Near(double second) const {
    if (!day_ || series_.Seconds.empty())
        return {};
    size_t nearest = 0;
    for (size_t i = 1; i < series_.Seconds.size(); ++i)
        if (std::abs(series_.Seconds[i] - second) < std::abs(series_.Seconds[nearest] - second))
            nearest = i;
    const Stored_Record& r = day_->Records[nearest];
    const Record_Time time = Time_Of(*zones_, *day_, r);
    QString text =
        QString("%1:%2 %3")
            .arg(QString::fromStdString(Clock_Text(time)))
            .arg(time.Second, 2, 10, QChar('0'))
            .arg(QString::fromLatin1(time.Zone.data(), static_cast<qsizetype>(time.Zone.size())));
    for (const Stored_Reading& stored : Stored_Readings) {
        const Record_Reading& reading = Reading_Of(stored.Field);
        text += QString("\n%1  %2 %3")
                    .arg(Name_In_Text(reading))
                    .arg(QString::fromStdString(
                        Plain_Number(Field_Text(*zones_, *day_, r, reading.Field))))
                    .arg(Text_Of(reading.Unit));
    }
    return text;
}

void Day_Charts::Show_Crosshair(QChartView* view, const QPoint& at) {
    const auto second = Second_At(view, at);
    if (!second) {
        Hide_Crosshair();
        QToolTip::hideText();
        return;
    }
    size_t nearest = 0;
    for (size_t i = 1; i < series_.Seconds.size(); ++i)
        if (std::abs(series_.Seconds[i] - *second) < std::abs(series_.Seconds[nearest] - *second))
            nearest = i;
    const auto msecs =
        static_cast<qreal>(day_start_msecs_ + series_.Seconds[nearest] * qint64{1000});
    for (int i = 0; i < Day_Chart_Count; ++i) {
        QChart* chart = Chart(static_cast<Day_Chart>(i));
        const QRectF plot = chart->plotArea();
        const qreal x = chart->mapToPosition(QPointF(msecs, 0)).x();
        auto* line = crosshairs_[static_cast<size_t>(i)];
        line->setLine(x, plot.top(), x, plot.bottom());
        line->setVisible(x >= plot.left() && x <= plot.right());
    }
    // Shown until the pointer moves on or leaves, however long it rests: eight lines take a
    // while to read.
    QToolTip::showText(view->viewport()->mapToGlobal(at + QPoint(16, 16)),
                       Readings_Near(series_.Seconds[nearest]), view, QRect(), Readings_Shown_Ms);
}

void Day_Charts::Hide_Crosshair() {
    for (auto* line : crosshairs_)
        line->hide();
}

bool Day_Charts::eventFilter(QObject* watched, QEvent* event) {
    QChartView* view = nullptr;
    for (auto* v : views_)
        if (v->viewport() == watched)
            view = v;
    if (!view)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (drag_from_ && drag_view_ == view) {
            const QPoint from = view->viewport()->mapTo(this, *drag_from_);
            const QPoint to = view->viewport()->mapTo(this, at);
            rubber_band_->setGeometry(QRect(QPoint(std::min(from.x(), to.x()), from.y() - 2000),
                                            QPoint(std::max(from.x(), to.x()), from.y() + 2000))
                                          .intersected(view->geometry()));
            rubber_band_->show();
        }
        Show_Crosshair(view, at);
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && Second_At(view, mouse->position().toPoint())) {
            drag_from_ = mouse->position().toPoint();
            drag_view_ = view;
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !drag_from_ || drag_view_ != view)
            return false;
        rubber_band_->hide();
        const QPoint from = *drag_from_;
        drag_from_.reset();
        const QPoint to = mouse->position().toPoint();
        // A click is not a drag: it would zoom to a sliver.
        if (std::abs(to.x() - from.x()) < 8)
            return true;
        const auto a = Second_At(view, from);
        const auto b =
            Second_At(view, QPoint(std::clamp(to.x(), 0, view->viewport()->width() - 1), to.y()));
        // Dragged out past the plot: to the edge of what is in view.
        const double end = b ? *b : (to.x() < from.x() ? first_second_ : last_second_);
        if (a)
            Zoom_To(static_cast<int>(std::floor(std::min(*a, end) / 60)) * 60,
                    static_cast<int>(std::ceil(std::max(*a, end) / 60)) * 60);
        return true;
    }
    case QEvent::ToolTip:
        // The view answers a pointer at rest with its own tooltip, none over a chart, and that
        // hides the readings shown a moment ago: they are the tooltip here.
        return true;
    case QEvent::Leave:
        Hide_Crosshair();
        QToolTip::hideText();
        return false;
    default:
        return false;
    }
}

} // namespace tazel
