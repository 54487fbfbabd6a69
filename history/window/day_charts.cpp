#include "day_charts.h"

#include "frequency_band.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <tuple>

namespace tazel {

namespace {

constexpr qint64 Msecs_Per_Day = 86400000;

struct Chart_Layout {
    const char* Title;
    const char* Label_Format; // of the value axes
};

// clang-format off
const Chart_Layout Layouts[Day_Chart_Count] = {
    {"Frequency, Hz",            "%.3f"},
    {"Time error, s",            "%.2f"},
    {"Demand and capacity, MW",  "%.0f"},
    {"Wind, MW and % of demand", "%.0f"},
    {"Net DC, MW",               "%.0f"},
};
// clang-format on

const QColor Band_Colour(0, 170, 0, 40);
const QColor Low_Colour(220, 0, 0, 70);
const QColor High_Colour(0, 90, 220, 70);

std::pair<float, float> Range_Of(const std::vector<float>& values) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return {*low, *high};
}

// A little room above and below, and some height for a flat line.
std::pair<double, double> Padded(double low, double high) {
    const double room = std::max((high - low) * 0.05, 1e-3 * std::max(1.0, std::abs(high)));
    return {low - room, high + room};
}

QValueAxis* Value_Axis(QChart* chart, Qt::Alignment side, std::pair<double, double> range,
                       const char* label_format, bool nice) {
    auto* axis = new QValueAxis;
    axis->setRange(range.first, range.second);
    axis->setLabelFormat(label_format);
    axis->setTickCount(3);
    // Round numbers on the megawatt axes; the frequency keeps its own range, which the band
    // would otherwise be lost in.
    if (nice)
        axis->applyNiceNumbers();
    chart->addAxis(axis, side);
    return axis;
}

void Hide_From_Legend(QChart* chart, QAbstractSeries* series) {
    for (auto* marker : chart->legend()->markers(series))
        marker->setVisible(false);
}

void Attach(QChart* chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y) {
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

// A filled span of the time axis from `low` to `high`.
QAreaSeries* Span(qint64 from_msecs, qint64 to_msecs, double low, double high) {
    auto* upper = new QLineSeries;
    auto* lower = new QLineSeries;
    upper->append(static_cast<qreal>(from_msecs), high);
    upper->append(static_cast<qreal>(to_msecs), high);
    lower->append(static_cast<qreal>(from_msecs), low);
    lower->append(static_cast<qreal>(to_msecs), low);
    auto* area = new QAreaSeries(upper, lower);
    area->setPen(Qt::NoPen);
    return area;
}

} // namespace

Day_Charts::Day_Charts(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < Day_Chart_Count; ++i) {
        auto* chart = new QChart;
        chart->setTitle(Layouts[i].Title);
        chart->setAnimationOptions(QChart::NoAnimation);
        chart->legend()->setAlignment(Qt::AlignTop);
        // One line needs no key: the title names it.
        const auto which = static_cast<Day_Chart>(i);
        chart->legend()->setVisible(which == Day_Chart::Frequency || which == Day_Chart::Demand ||
                                    which == Day_Chart::Wind);
        chart->setMargins(QMargins(4, 2, 4, 2));
        views_[static_cast<size_t>(i)] = new QChartView(chart, this);
        views_[static_cast<size_t>(i)]->setRenderHint(QPainter::Antialiasing);
        views_[static_cast<size_t>(i)]->setMinimumHeight(140);
        layout->addWidget(views_[static_cast<size_t>(i)]);
    }
}

QChart* Day_Charts::Chart(Day_Chart which) const {
    return views_[static_cast<size_t>(which)]->chart();
}

void Day_Charts::Show_Day(const History& history, Day_Key day) {
    for (auto* view : views_) {
        QChart* chart = view->chart();
        chart->removeAllSeries();
        for (auto* axis : chart->axes()) {
            chart->removeAxis(axis);
            delete axis;
        }
    }
    store_ = &history.Store();
    day_ = store_->Find_Day(day);
    day_start_msecs_ = Days_From_Civil(day.Year, day.Month, day.Day) * Msecs_Per_Day;
    const QString title = QString::fromStdString(Day_Text(day));
    for (int i = 0; i < Day_Chart_Count; ++i)
        Chart(static_cast<Day_Chart>(i))->setTitle(QString(Layouts[i].Title) + ", " + title);
    if (!day_ || day_->Records.empty()) {
        series_ = {};
        return;
    }
    series_ = Make_Day_Series(*day_);

    // The time axis of each chart: the page's clock over the day.
    for (int i = 0; i < Day_Chart_Count; ++i) {
        auto* x = new QDateTimeAxis;
        x->setFormat("HH:mm");
        x->setTickCount(7);
        x->setRange(QDateTime::fromMSecsSinceEpoch(day_start_msecs_, Qt::UTC),
                    QDateTime::fromMSecsSinceEpoch(day_start_msecs_ + Msecs_Per_Day, Qt::UTC));
        Chart(static_cast<Day_Chart>(i))->addAxis(x, Qt::AlignBottom);
    }

    // Frequency: the band, the events, then the readings over them.
    {
        QChart* chart = Chart(Day_Chart::Frequency);
        const auto [low, high] = Range_Of(series_.Of(Chart_Quantity::Frequency));
        const auto range = Padded(std::min(low, 59.92f), std::max(high, 60.08f));
        auto* y = Value_Axis(chart, Qt::AlignLeft, range, Layouts[0].Label_Format, false);
        auto* x = chart->axes(Qt::Horizontal).front();
        auto* band =
            Span(day_start_msecs_, day_start_msecs_ + Msecs_Per_Day, Band_Low_Hz, Band_High_Hz);
        band->setName(QString::fromStdString("band " + Band_Limit_Text(Band_Low_Hz) + "-" +
                                             Band_Limit_Text(Band_High_Hz)));
        band->setBrush(Band_Colour);
        Attach(chart, band, x, y);
        // All the events of a side in one area: a comb along the time axis, up over each
        // event's minutes and down between them. A series each would cost the day's painting
        // more than its readings do.
        auto* low_events = new QLineSeries;
        auto* high_events = new QLineSeries;
        for (const auto& event : history.Events_On(day)) {
            auto seconds = [](const Record_Time& t) { return t.Hour * 3600 + t.Minute * 60; };
            const qint64 from = event.First_Day() < day
                                    ? day_start_msecs_
                                    : day_start_msecs_ + seconds(event.First) * 1000;
            const qint64 to = event.Last_Day() > day
                                  ? day_start_msecs_ + Msecs_Per_Day
                                  : day_start_msecs_ + (seconds(event.Last) + 60) * 1000;
            QLineSeries* comb = event.Side == Band_Side::Low ? low_events : high_events;
            comb->append(static_cast<qreal>(from), range.first);
            comb->append(static_cast<qreal>(from), range.second);
            comb->append(static_cast<qreal>(to), range.second);
            comb->append(static_cast<qreal>(to), range.first);
        }
        for (auto [comb, name, colour] : {std::tuple{low_events, "low excursion", Low_Colour},
                                          std::tuple{high_events, "high excursion", High_Colour}}) {
            if (comb->count() == 0) {
                delete comb;
                continue;
            }
            auto* floor_line = new QLineSeries;
            floor_line->append(static_cast<qreal>(day_start_msecs_), range.first);
            floor_line->append(static_cast<qreal>(day_start_msecs_ + Msecs_Per_Day), range.first);
            auto* area = new QAreaSeries(comb, floor_line);
            area->setPen(Qt::NoPen);
            area->setBrush(colour);
            area->setName(name);
            Attach(chart, area, x, y);
        }
    }
    Add_Quantity(Chart(Day_Chart::Frequency), Chart_Quantity::Frequency, "frequency",
                 QColor(20, 20, 20), false);

    auto add_axis = [&](Day_Chart which, std::initializer_list<Chart_Quantity> quantities,
                        Qt::Alignment side, const char* label_format) {
        float low = 0, high = 0;
        bool first = true;
        for (auto q : quantities) {
            const auto [l, h] = Range_Of(series_.Of(q));
            low = first ? l : std::min(low, l);
            high = first ? h : std::max(high, h);
            first = false;
        }
        Value_Axis(Chart(which), side, Padded(low, high), label_format, true);
    };
    add_axis(Day_Chart::Time_Error, {Chart_Quantity::Time_Error}, Qt::AlignLeft, "%.2f");
    Add_Quantity(Chart(Day_Chart::Time_Error), Chart_Quantity::Time_Error, "time error",
                 QColor(120, 60, 160), false);
    add_axis(Day_Chart::Demand, {Chart_Quantity::Demand, Chart_Quantity::Capacity}, Qt::AlignLeft,
             "%.0f");
    Add_Quantity(Chart(Day_Chart::Demand), Chart_Quantity::Demand, "demand", QColor(200, 80, 0),
                 false);
    Add_Quantity(Chart(Day_Chart::Demand), Chart_Quantity::Capacity, "capacity", QColor(90, 90, 90),
                 false);
    add_axis(Day_Chart::Wind, {Chart_Quantity::Wind}, Qt::AlignLeft, "%.0f");
    add_axis(Day_Chart::Wind, {Chart_Quantity::Wind_Percent}, Qt::AlignRight, "%.0f");
    Add_Quantity(Chart(Day_Chart::Wind), Chart_Quantity::Wind, "wind MW", QColor(0, 150, 0), false);
    Add_Quantity(Chart(Day_Chart::Wind), Chart_Quantity::Wind_Percent, "wind share %",
                 QColor(0, 120, 200), true);
    add_axis(Day_Chart::DC_Net, {Chart_Quantity::DC_Net}, Qt::AlignLeft, "%.0f");
    Add_Quantity(Chart(Day_Chart::DC_Net), Chart_Quantity::DC_Net, "net DC", QColor(160, 0, 90),
                 false);
}

void Day_Charts::Add_Quantity(QChart* chart, Chart_Quantity quantity, const QString& name,
                              const QColor& colour, bool right_axis) {
    QAbstractAxis* x = chart->axes(Qt::Horizontal).front();
    QAbstractAxis* y = chart->axes(Qt::Vertical).front();
    if (right_axis)
        for (auto* axis : chart->axes(Qt::Vertical))
            if (axis->alignment() == Qt::AlignRight)
                y = axis;
    const auto& values = series_.Of(quantity);
    const auto& starts = series_.Stretch_Starts;
    auto point = [&](size_t i) {
        return QPointF(static_cast<qreal>(day_start_msecs_ + series_.Seconds[i] * qint64{1000}),
                       static_cast<qreal>(values[i]));
    };
    // Each stretch its own line; a minute alone between gaps is a dot.
    QScatterSeries* lone = nullptr;
    bool named = false;
    auto add = [&](QXYSeries* series) {
        series->setColor(colour);
        series->setName(name);
        Attach(chart, series, x, y);
        if (named)
            Hide_From_Legend(chart, series);
        named = true;
        connect(series, &QXYSeries::hovered, this,
                [this, quantity](const QPointF& p, bool state) { Show_Hover(quantity, p, state); });
    };
    for (size_t s = 0; s < starts.size(); ++s) {
        const size_t begin = starts[s];
        const size_t end = s + 1 < starts.size() ? starts[s + 1] : values.size();
        if (end - begin == 1) {
            if (!lone) {
                lone = new QScatterSeries;
                lone->setMarkerSize(5);
                lone->setBorderColor(colour);
            }
            lone->append(point(begin));
            continue;
        }
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(end - begin));
        for (size_t i = begin; i < end; ++i)
            points.append(point(i));
        auto* line = new QLineSeries;
        line->replace(points);
        add(line);
        QPen pen(colour);
        pen.setWidthF(1.2);
        line->setPen(pen);
    }
    if (lone)
        add(lone);
}

void Day_Charts::Zoom_To(int first_second, int last_second) {
    const auto from =
        QDateTime::fromMSecsSinceEpoch(day_start_msecs_ + first_second * qint64{1000}, Qt::UTC);
    const auto to =
        QDateTime::fromMSecsSinceEpoch(day_start_msecs_ + last_second * qint64{1000}, Qt::UTC);
    for (auto* view : views_)
        for (auto* axis : view->chart()->axes(Qt::Horizontal))
            axis->setRange(from, to);
}

void Day_Charts::Whole_Day() {
    Zoom_To(0, 86400);
}

void Day_Charts::Show_Hover(Chart_Quantity quantity, const QPointF& point, bool state) {
    if (!state || !day_ || series_.Seconds.empty()) {
        QToolTip::hideText();
        return;
    }
    const double seconds = (point.x() - static_cast<double>(day_start_msecs_)) / 1000.0;
    size_t nearest = 0;
    for (size_t i = 1; i < series_.Seconds.size(); ++i)
        if (std::abs(series_.Seconds[i] - seconds) < std::abs(series_.Seconds[nearest] - seconds))
            nearest = i;
    static constexpr Record_Field Fields[Chart_Quantity_Count] = {
        Record_Field::Frequency, Record_Field::Time_Error, Record_Field::Demand,
        Record_Field::Capacity,  Record_Field::Wind,       Record_Field::Wind_Percent,
        Record_Field::DC_Net};
    static constexpr const char* Units[Chart_Quantity_Count] = {"Hz", "s", "MW", "MW",
                                                                "MW", "%", "MW"};
    const auto q = static_cast<size_t>(quantity);
    const Stored_Record& r = day_->Records[nearest];
    const Record_Time time = store_->Time_Of(*day_, r);
    const std::string text = Clock_Text(time) + ":" + (time.Second < 10 ? "0" : "") +
                             std::to_string(time.Second) + " " + time.Zone + "   " +
                             std::string(store_->Field_Text(*day_, r, Fields[q])) + " " + Units[q];
    QToolTip::showText(QCursor::pos(),
                       QString::fromLatin1(text.data(), static_cast<int>(text.size())), this);
}

} // namespace tazel
