/*
 * Builds the range view. Two date boxes pick a span; Refresh asks the history for one summary per
 * day and fills the table through the Columns list. It then hands the rows to Draw_Bars, which
 * groups the days into buckets and rebuilds the chart's series and axes from nothing. Label_Dates
 * thins the bottom labels to fit the plot's width, and it runs again, queued, whenever the plot
 * area moves. history_ stays null until Show_Range, and until then every refresh path returns
 * without drawing.
 */
#include "range_view.h"

#include "chart_scale.h"
#include "number_text.h"
#include "range_buckets.h"
#include "reading_palette.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

namespace tazel {

namespace {

// The columns, one table for the header and the cells.
struct Column {
    // The header text; Range_View's constructor copies each into the table's header in array
    // order.
    const char* Title;
    // Turns one day's summary into one cell's text; Refresh calls it for every row of this column.
    QString (*Text)(const Day_Summary&);
};

// Takes the std::string byte for byte as Latin-1, passing the length so nothing stops at a null
// byte.
QString Bytes(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// An extreme as its value and the clock time it was read, joined by " @ ".
QString At(const Extreme_Reading& e) {
    return Bytes(Plain_Number(e.Text)) + " @ " + Bytes(Clock_Text(e.At));
}

// A share from 0 to 1 as a percentage with one decimal: 0.1234 gives "12.3".
QString Percent(double share) {
    return QString::number(share * 100, 'f', 1);
}

// One entry per table column, in display order. A new column needs only an entry here, because
// Column_Count, the header and Refresh all read this array.
const Column Columns[] = {
    {"day", [](const Day_Summary& s) { return Bytes(Day_Text(s.Day)); }},
    {"records", [](const Day_Summary& s) { return QString::number(s.Records); }},
    {"coverage %", [](const Day_Summary& s) { return Percent(s.Coverage()); }},
    {"low events", [](const Day_Summary& s) { return QString::number(s.Events_Low); }},
    {"high events", [](const Day_Summary& s) { return QString::number(s.Events_High); }},
    {"minutes outside", [](const Day_Summary& s) { return QString::number(s.Minutes_Outside); }},
    {"outside %", [](const Day_Summary& s) { return Percent(s.Outside_Share()); }},
    {"max demand", [](const Day_Summary& s) { return At(s.Demand.Max); }},
    {"min demand", [](const Day_Summary& s) { return At(s.Demand.Min); }},
    {"max wind", [](const Day_Summary& s) { return At(s.Wind.Max); }},
    {"min wind", [](const Day_Summary& s) { return At(s.Wind.Min); }},
    {"max wind %", [](const Day_Summary& s) { return At(s.Wind_Percent.Max); }},
    {"min wind %", [](const Day_Summary& s) { return At(s.Wind_Percent.Min); }},
    {"max Hz", [](const Day_Summary& s) { return At(s.Frequency.Max); }},
    {"min Hz", [](const Day_Summary& s) { return At(s.Frequency.Min); }},
};
// Derived from the array, so the table's width follows any added or removed entry.
constexpr int Column_Count = static_cast<int>(std::size(Columns));

QColor Colour_Of(Palette_Colour colour) {
    const Palette_Entry& e = Palette_Of(colour);
    return QColor(e.Red, e.Green, e.Blue);
}

// The tooltip for one bar. A week bucket of 7 days with 5 recorded and In_Part set ends "on 5 of 7
// days (recorded in part)". A single day with nothing recorded has no "on" part and ends " (not
// recorded)".
QString Bucket_Text(const Range_Bucket& b) {
    const QString span = b.First == b.Last
                             ? Bytes(Day_Text(b.First))
                             : Bytes(Day_Text(b.First)) + " to " + Bytes(Day_Text(b.Last));
    QString text = QString("%1: %2 minutes outside the band; %3 records")
                       .arg(span)
                       .arg(b.Minutes_Outside)
                       .arg(b.Records);
    if (b.Days > 1)
        text += QString(" on %1 of %2 days").arg(b.Days_Recorded).arg(b.Days);
    if (b.In_Part)
        text += b.Days_Recorded == 0 ? " (not recorded)" : " (recorded in part)";
    return text;
}

// Converts between the history's day key and the date boxes' QDate; To_Day narrows the year to 16
// bits and the month and day to 8.
QDate To_Date(Day_Key day) {
    return QDate(day.Year, day.Month, day.Day);
}

Day_Key To_Day(const QDate& date) {
    return {static_cast<std::int16_t>(date.year()), static_cast<std::uint8_t>(date.month()),
            static_cast<std::uint8_t>(date.day())};
}

} // namespace

Range_View::Range_View(QWidget* parent) : QWidget(parent) {
    from_ = new QDateEdit(this);
    to_ = new QDateEdit(this);
    for (auto* edit : {from_, to_}) {
        edit->setDisplayFormat("yyyy-MM-dd");
        edit->setCalendarPopup(true);
    }
    from_->setObjectName("Range_From");
    to_->setObjectName("Range_To");

    table_ = new QTableWidget(0, Column_Count, this);
    table_->setObjectName("Range_Table");
    QStringList titles;
    for (const auto& column : Columns)
        titles << column.Title;
    table_->setHorizontalHeaderLabels(titles);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows a little taller than the font, 6 pixels over its height.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);

    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    // Queued: the labels set move the plot area again, and the next count must see where it
    // settled.
    connect(chart, &QChart::plotAreaChanged, this, &Range_View::Label_Dates, Qt::QueuedConnection);
    chart->legend()->hide();
    bars_ = new QChartView(chart, this);
    bars_->setObjectName("Range_Bars");
    bars_->setMinimumHeight(220);

    auto* span = new QHBoxLayout;
    span->addWidget(new QLabel("From", this));
    span->addWidget(from_);
    span->addWidget(new QLabel("to", this));
    span->addWidget(to_);
    span->addStretch();
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(bars_);
    split->addWidget(table_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(span);
    layout->addWidget(split);

    // Any edit of either box redraws the span, except where the signals are blocked below.
    connect(from_, &QDateEdit::dateChanged, this, &Range_View::Span_Changed);
    connect(to_, &QDateEdit::dateChanged, this, &Range_View::Span_Changed);
}

void Range_View::Show_Range(const History& history, Day_Key from, Day_Key to) {
    history_ = &history;
    // Blocked so that setting the two dates does not refresh twice through Span_Changed, once with
    // a half-set span; Refresh runs once after both are set.
    const QSignalBlocker block_from(from_), block_to(to_);
    from_->setDate(To_Date(from));
    to_->setDate(To_Date(to));
    Refresh();
}

void Range_View::Follow_New_Day(Day_Key old_last, Day_Key new_last) {
    // Only a span whose end box shows exactly the old last day moves; a span ending earlier keeps
    // its chosen end.
    if (!history_ || To_Day(to_->date()) != old_last)
        return;
    // Blocked, so moving the end draws nothing here; a later Refresh shows the longer span.
    const QSignalBlocker block(to_);
    to_->setDate(To_Date(new_last));
}

void Range_View::Span_Changed() {
    if (history_)
        Refresh();
}

void Range_View::Refresh() {
    if (!history_)
        return;
    // One summary per day in the span; the same order gives the table's rows and the buckets'
    // input.
    const auto rows = history_->Summaries(To_Day(from_->date()), To_Day(to_->date()));
    // Resizing first drops surplus rows from a longer earlier span; setItem then replaces each
    // remaining cell, and the table owns the new items.
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < Column_Count; ++c)
            table_->setItem(r, c,
                            new QTableWidgetItem(Columns[c].Text(rows[static_cast<size_t>(r)])));
    table_->resizeColumnsToContents();

    Draw_Bars(rows, To_Day(from_->date()), To_Day(to_->date()));
}

void Range_View::Draw_Bars(const std::vector<Day_Summary>& rows, Day_Key from, Day_Key to) {
    QChart* chart = bars_->chart();
    // The series and axes are rebuilt on every refresh; removeAxis gives up the chart's ownership,
    // hence the delete.
    chart->removeAllSeries();
    for (auto* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    // Past a few months a bar a day is too thin to see or to point at: a bar a week or a month.
    const Bucket_Size size = Bucket_Size_For(from, to);
    const auto buckets = Bucket_Days(rows, from, to, size);
    const char* per = size == Bucket_Size::Day    ? "day"
                      : size == Bucket_Size::Week ? "week"
                                                  : "month";
    chart->setTitle(QString("Minutes outside the band, per %1").arg(per));
    // A bar with a day recorded in part, or not at all, is drawn lighter: its minutes outside
    // are out of fewer minutes.
    auto* whole = new QBarSet("minutes outside, recorded whole");
    auto* part = new QBarSet("minutes outside, recorded in part");
    whole->setColor(Colour_Of(Palette_Colour::Outside));
    part->setColor(Colour_Of(Palette_Colour::Outside_Part));
    int most = 0;
    for (const auto& bucket : buckets) {
        whole->append(bucket.In_Part ? 0 : bucket.Minutes_Outside);
        part->append(bucket.In_Part ? bucket.Minutes_Outside : 0);
        most = std::max(most, bucket.Minutes_Outside);
    }
    auto* series = new QStackedBarSeries;
    // Narrower bars leave a visible gap when there are at most 31 daily bars; with more they
    // nearly touch.
    series->setBarWidth(size == Bucket_Size::Day && buckets.size() <= 31 ? 0.7 : 0.9);
    series->append(whole);
    series->append(part);
    for (QBarSet* set : {whole, part})
        connect(set, &QBarSet::hovered, this, [this, buckets](bool on, int index) {
            if (!on || index < 0 || index >= static_cast<int>(buckets.size())) {
                QToolTip::hideText();
                return;
            }
            QToolTip::showText(QCursor::pos(), Bucket_Text(buckets[static_cast<size_t>(index)]),
                               bars_);
        });
    chart->addSeries(series);
    // The bars stand at 0, 1, 2 ... on a value axis, whose labels are dates placed where they
    // fit: every bar's date does not.
    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Bar i sits at x = i, so a range from -0.5 to n - 0.5 gives every bar, the first and last
    // included, half a slot on each side.
    x->setRange(-0.5, static_cast<double>(buckets.size()) - 0.5);
    x->setGridLineVisible(false);
    chart->addAxis(x, Qt::AlignBottom);
    // Whole minutes, from none: a span without excursions still reads 0, 1, 2.
    const Value_Scale scale = Nice_Scale(0, std::max(most, 1), 6, 1);
    auto* y = new QValueAxis;
    y->setRange(0, scale.Max);
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(0);
    y->setTickInterval(scale.Step);
    y->setLabelFormat("%d");
    y->setTitleText("minutes");
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    // Stored before Label_Dates, which reads both; later queued calls also use them.
    buckets_ = buckets;
    size_ = size;
    Label_Dates();
}

// Every step-th bucket gets its first day as a label. For example, a 600-point plot with room of
// 84 fits 7 labels; 30 buckets then give step ceil(30/7) = 5, so labels stand at bars 0, 5, 10,
// 15, 20 and 25.
void Range_View::Label_Dates() {
    QChart* chart = bars_->chart();
    const auto axes = chart->axes(Qt::Horizontal);
    auto* x = axes.isEmpty() ? nullptr : qobject_cast<QCategoryAxis*>(axes.front());
    if (!x || buckets_.empty())
        return;
    // A sample label of the longest form, measured for width; 16 more points keep neighbouring
    // labels apart.
    const QString widest = size_ == Bucket_Size::Month ? "2014-01" : "2014-01-04";
    const int room = QFontMetrics(x->labelsFont()).horizontalAdvance(widest) + 16;
    // Before the first layout the plot area has no width, so 600 stands in until plotAreaChanged
    // calls again.
    const qreal width = chart->plotArea().width() > 0 ? chart->plotArea().width() : 600;
    const auto fit = static_cast<size_t>(std::max(1, static_cast<int>(width) / room));
    const size_t step = std::max<size_t>(1, (buckets_.size() + fit - 1) / fit);
    const QStringList labels = x->categoriesLabels();
    // Compared by count: when the right number of labels is already there, returning breaks the
    // loop of relabel, move and call again.
    if (labels.size() == static_cast<qsizetype>((buckets_.size() + step - 1) / step))
        return; // as they are: relabelling moves the plot, which asks again
    for (const QString& label : labels)
        x->remove(label);
    for (size_t i = 0; i < buckets_.size(); i += step) {
        const std::string text = Day_Text(buckets_[i].First);
        // A month bar shows only the first 7 characters of its first day's text.
        x->append(Bytes(size_ == Bucket_Size::Month ? text.substr(0, 7) : text),
                  static_cast<double>(i));
    }
}

// The last day and the 364 before it, 365 days counting both ends, but never earlier than the
// first day held.
Day_Key Default_Range_From(Day_Key first, Day_Key last) {
    const std::int64_t year_back = Days_From_Civil(last.Year, last.Month, last.Day) - 364;
    return std::max(first, Day_From_Days(year_back));
}

} // namespace tazel
