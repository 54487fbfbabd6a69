#include "range_view.h"

#include "chart_scale.h"
#include "number_text.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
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
    const char* Title;
    QString (*Text)(const Day_Summary&);
};

QString Bytes(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString At(const Extreme_Reading& e) {
    return Bytes(Plain_Number(e.Text)) + " @ " + Bytes(Clock_Text(e.At));
}

QString Percent(double share) {
    return QString::number(share * 100, 'f', 1);
}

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
constexpr int Column_Count = static_cast<int>(std::size(Columns));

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

    auto* chart = new QChart;
    chart->setTitle("Minutes outside the band, per day");
    chart->setAnimationOptions(QChart::NoAnimation);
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

    connect(from_, &QDateEdit::dateChanged, this, &Range_View::Span_Changed);
    connect(to_, &QDateEdit::dateChanged, this, &Range_View::Span_Changed);
}

void Range_View::Show_Range(const History& history, Day_Key from, Day_Key to) {
    history_ = &history;
    const QSignalBlocker block_from(from_), block_to(to_);
    from_->setDate(To_Date(from));
    to_->setDate(To_Date(to));
    Refresh();
}

void Range_View::Follow_New_Day(Day_Key old_last, Day_Key new_last) {
    if (!history_ || To_Day(to_->date()) != old_last)
        return;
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
    const auto rows = history_->Summaries(To_Day(from_->date()), To_Day(to_->date()));
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < Column_Count; ++c)
            table_->setItem(r, c,
                            new QTableWidgetItem(Columns[c].Text(rows[static_cast<size_t>(r)])));
    table_->resizeColumnsToContents();

    QChart* chart = bars_->chart();
    chart->removeAllSeries();
    for (auto* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    // A day recorded in part is drawn lighter: its minutes outside are out of fewer minutes.
    auto* whole = new QBarSet("minutes outside, day recorded whole");
    auto* part = new QBarSet("minutes outside, day recorded in part");
    whole->setColor(QColor(200, 40, 40));
    part->setColor(QColor(235, 160, 160));
    QStringList days;
    int most = 0;
    for (const auto& row : rows) {
        const bool partly = row.Records < row.Day_Minutes;
        whole->append(partly ? 0 : row.Minutes_Outside);
        part->append(partly ? row.Minutes_Outside : 0);
        days << Bytes(Day_Text(row.Day).substr(5)); // the span's dates say the year
        most = std::max(most, row.Minutes_Outside);
    }
    auto* series = new QStackedBarSeries;
    series->append(whole);
    series->append(part);
    for (QBarSet* set : {whole, part})
        connect(set, &QBarSet::hovered, this, [this, rows](bool on, int index) {
            if (!on || index < 0 || index >= static_cast<int>(rows.size())) {
                QToolTip::hideText();
                return;
            }
            const Day_Summary& row = rows[static_cast<size_t>(index)];
            QToolTip::showText(QCursor::pos(),
                               QString("%1: %2 minutes outside the band; %3 of %4 minutes "
                                       "recorded (%5%)")
                                   .arg(Bytes(Day_Text(row.Day)))
                                   .arg(row.Minutes_Outside)
                                   .arg(row.Records)
                                   .arg(row.Day_Minutes)
                                   .arg(Percent(row.Coverage())),
                               bars_);
        });
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(days);
    // A month's days can be read under their bars; a year's cannot.
    x->setLabelsVisible(rows.size() <= 62);
    if (rows.size() > 16)
        x->setLabelsAngle(-90);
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
}

} // namespace tazel
