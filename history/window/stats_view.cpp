/*
 * Shows the statistics of a chosen span of days as a scrolling page of tables, two charts and a
 * day-by-hour heatmap. Check_History runs when the view is shown and every 500 ms while it stays
 * visible; it fills in a default span and calls Refresh, and the Show button and Show_Span also
 * lead to Start. Start runs a worker thread that walks the store's days into a Stats_Builder and
 * posts its result back to the GUI thread as a queued call to Done. Done keeps only the answer to
 * the newest request, which it tells by the counter it shares with the workers through latest_,
 * and Fill then rewrites every widget from shown_. Lay_Out arranges the sections in two columns or
 * in one, depending on the window's width.
 */
#include "stats_view.h"

#include "history_stats.h"
#include "range_buckets.h"
#include "reading_palette.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <functional>

namespace tazel {

namespace {

QDate To_Date(Day_Key day) {
    return QDate(day.Year, day.Month, day.Day);
}

// Narrows the QDate fields into a Day_Key, the inverse of To_Date; Refresh uses it to turn the two
// date edits into the span handed to Start.
Day_Key To_Day(const QDate& date) {
    return {static_cast<std::int16_t>(date.year()), static_cast<std::uint8_t>(date.month()),
            static_cast<std::uint8_t>(date.day())};
}

QColor Colour_Of(Palette_Colour colour, int alpha = 255) {
    const Palette_Entry& e = Palette_Of(colour);
    return QColor(e.Red, e.Green, e.Blue, alpha);
}

// An absent value gives an empty cell rather than a zero, so a span without data shows blanks;
// 0.12345 gives "0.123".
QString Fixed(std::optional<double> value, int digits = 3) {
    return value ? QString::number(*value, 'f', digits) : QString();
}

QString Millihertz(Deviation value) {
    return QString::number(static_cast<double>(value) / Nanohertz_Per_Millihertz, 'f', 3);
}

// Blank when the whole is zero or negative, which also avoids a division by zero; 43 of 1440 gives
// 100 * 43 / 1440 = 2.986, printed as "2.99 %".
QString Share(std::int64_t part, std::int64_t whole) {
    return whole > 0 ? QString::number(100.0 * part / whole, 'f', 2) + " %" : QString();
}

// "2014-01-02 03:04 CST".
QString Time_Text(const Record_Time& t) {
    return QString::asprintf("%04d-%02d-%02d %02d:%02d ", t.Year, t.Month, t.Day, t.Hour,
                             t.Minute) +
           QString::fromStdString(t.Zone);
}

// A read-only table with no row numbers and columns sized to their text; it starts with no rows,
// and Fill_Rows sets its row count on each fill.
QTableWidget* Table(QWidget* parent, const QStringList& headers) {
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->setMinimumHeight(120);
    return table;
}

// The row count is set first so that every setItem lands inside the table, which takes ownership
// of each new item.
void Fill_Rows(QTableWidget* table, const std::vector<QStringList>& rows) {
    table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            table->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    table->resizeRowsToContents();
}

// Tall enough for every row of a short table, which then needs no scrolling of its own.
void Fit_Rows(QTableWidget* table) {
    // Adds the header, the frame's top and bottom, and each row. The floor of 60 px keeps the
    // header of an empty table visible, and setting the minimum equal to the maximum fixes the
    // height.
    int height = table->horizontalHeader()->height() + 2 * table->frameWidth();
    for (int r = 0; r < table->rowCount(); ++r)
        height += table->rowHeight(r);
    table->setMinimumHeight(std::max(height, 60));
    table->setMaximumHeight(std::max(height, 60));
}

// The chart starts empty: Fill removes and re-adds its series and axes each time it runs, and the
// legend stays hidden because colours and the chart title carry the meaning.
QChartView* Chart_View(QWidget* parent, const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->hide();
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(240);
    return view;
}

QLabel* Heading(QWidget* parent, const QString& text) {
    auto* label = new QLabel("<b>" + text + "</b>", parent);
    return label;
}

} // namespace

// Days down and hours across, blue below 60 Hz and red above: painted straight, as a year is
// thousands of cells.
class Stats_Heatmap : public QWidget {
public:
    explicit Stats_Heatmap(QWidget* parent) : QWidget(parent) { setMinimumHeight(120); }
    // Keeps a pointer to the rows, not a copy. Fill passes the Days of shown_ and calls Show again
    // in the same call whenever shown_ changes, so the pointer always refers to the rows on
    // display.
    void Show(const std::vector<Period_Row>* days) {
        days_ = days;
        // The full colour at the 99th percentile of the hours' means, so that one wild hour does
        // not wash out the rest.
        std::vector<double> sizes;
        for (const auto& row : *days_)
            for (size_t h = 0; h < 24; ++h)
                if (row.Hour_Count[h])
                    sizes.push_back(std::abs(Mean_Of(row, h)));
        std::sort(sizes.begin(), sizes.end());
        // Picks the value at 99 % of the sorted hour means. With 1000 hours that is index 999 * 99
        // / 100 = 989. The floor of 1 mHz keeps a very quiet span from showing full colour, and an
        // empty span uses 1.
        scale_ = sizes.empty() ? 1 : std::max(1.0, sizes[(sizes.size() - 1) * 99 / 100]);
        update();
    }
    double Scale() const { return scale_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().base());
        if (!days_ || days_->empty())
            return;
        // Reserves 80 px on the left for day labels and 14 px at the top for the hour labels. With
        // a width of 800, cell_w is (800 - 80) / 24 = 30; cell_h is never less than 1 px, so a
        // long span can run past the bottom edge.
        constexpr int Label = 80, Top = 14;
        const double cell_w = (width() - Label) / 24.0;
        const double cell_h = std::max(1.0, (height() - Top) / static_cast<double>(days_->size()));
        p.setPen(palette().text().color());
        for (int h = 0; h < 24; h += 3)
            p.drawText(QPointF(Label + h * cell_w, Top - 3), QString::asprintf("%02d:00", h));
        // A label needs about 14 px. With 2 px cells this gives ceil(7) = 7, so every seventh day
        // gets a label and labels never overlap.
        const int label_every = std::max(1, static_cast<int>(std::ceil(14 / cell_h)));
        for (size_t i = 0; i < days_->size(); ++i) {
            const Period_Row& row = (*days_)[i];
            const double y = Top + i * cell_h;
            if (i % label_every == 0) {
                p.setPen(palette().text().color());
                p.drawText(
                    QPointF(0, y + std::min(cell_h, 12.0)),
                    QString::asprintf("%04d-%02d-%02d", row.Day.Year, row.Day.Month, row.Day.Day));
            }
            for (size_t h = 0; h < 24; ++h) {
                // Hours with no records stay in the base colour, which also keeps Mean_Of from
                // dividing by zero.
                if (!row.Hour_Count[h])
                    continue;
                const double v = Mean_Of(row, h);
                // The alpha grows with the size of the hour's mean against scale_ and is capped at
                // 255; a mean of -15 mHz with a scale of 30 gives a blue cell with alpha 127.
                const int alpha = static_cast<int>(255 * std::min(1.0, std::abs(v) / scale_));
                // The cell sizes are rounded up so that fractional widths leave no hairline gaps
                // between neighbouring cells.
                p.fillRect(
                    QRectF(Label + h * cell_w, y, std::ceil(cell_w), std::ceil(cell_h)),
                    Colour_Of(v < 0 ? Palette_Colour::Low_Side : Palette_Colour::High_Side, alpha));
            }
        }
    }

private:
    // The hour's summed deviation divided by its count, converted to mHz; callers check Hour_Count
    // first.
    static double Mean_Of(const Period_Row& row, size_t h) {
        return static_cast<double>(row.Hour_Sum[h]) / row.Hour_Count[h] / Nanohertz_Per_Millihertz;
    }
    const std::vector<Period_Row>* days_ = nullptr;
    double scale_ = 1;
};

// history_ is asked again on each use, so a history the window swaps in later is picked up by the
// next Check_History or Start.
Stats_View::Stats_View(std::function<std::shared_ptr<const History>()> history, QWidget* parent)
    : QWidget(parent), history_(std::move(history)) {
    auto* outer = new QVBoxLayout(this);
    auto* controls = new QHBoxLayout;
    from_ = new QDateEdit(this);
    to_ = new QDateEdit(this);
    from_->setObjectName("Stats_From");
    to_->setObjectName("Stats_To");
    for (auto* edit : {from_, to_}) {
        edit->setDisplayFormat("yyyy-MM-dd");
        edit->setCalendarPopup(true);
    }
    show_ = new QPushButton("Show", this);
    status_ = new QLabel(this);
    controls->addWidget(new QLabel("From", this));
    controls->addWidget(from_);
    controls->addWidget(new QLabel("to", this));
    controls->addWidget(to_);
    controls->addWidget(show_);
    controls->addWidget(status_, 1);
    outer->addLayout(controls);

    // Everything below scrolls: on a small screen each figure keeps a size it can be read at.
    auto* scroll = new QScrollArea(this);
    // Lets the page take the scroll area's width, so the grid columns grow with the window while
    // the heights still scroll.
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    auto* grid = new QGridLayout(page);
    summary_ = Table(page, {"Figure", "Value"});
    summary_->setObjectName("Stats_Summary");
    percentiles_ = Table(page, {"Percentile", "mHz"});
    histogram_ = Chart_View(page, "Minutes by deviation from 60 Hz (mHz)");
    hour_ = Chart_View(page, "By minute of the hour: mean, and lowest to highest (mHz)");
    steps_ = Table(page, {"Minute", "Steps", "Mean mHz", "SD mHz", "Largest mHz", "At"});
    heatmap_ = new Stats_Heatmap(page);
    heatmap_->setMinimumHeight(240);
    sustained_ = Table(page, {"Side", "Start", "End", "Minutes", "Extreme Hz"});
    gaps_ = Table(page, {"First missing", "Last missing", "Minutes"});
    stuck_ = Table(page, {"First", "Last", "Records", "mHz"});
    spikes_ = Table(page, {"At", "mHz", "Before mHz", "After mHz"});
    months_ = Table(page, {"Month", "Minutes", "Mean mHz", "SD mHz", "Outside low", "Outside high",
                           "Events low", "Events high", "Sustained low", "Sustained high",
                           "Largest step mHz"});
    months_->setObjectName("Stats_Months");

    grid_ = grid;
    // The order sets the layout: entries pair up across the two columns, and the last one spans
    // the full width. The two charts have no heading because their titles are drawn inside them.
    sections_ = {
        {Heading(page, "Deviation from 60 Hz"), summary_},
        {Heading(page, "Percentiles"), percentiles_},
        {nullptr, histogram_},
        {nullptr, hour_},
        {Heading(page, "Hour-boundary steps"), steps_},
        {Heading(page, "Mean deviation by day and hour (blue below, red above)"), heatmap_},
        {Heading(page, "Sustained excursions"), sustained_},
        {Heading(page, "Gaps"), gaps_},
        {Heading(page, "Stuck values"), stuck_},
        {Heading(page, "Spikes"), spikes_},
        {Heading(page, "By month"), months_},
    };
    // Sets columns_ to 2 here, so resizeEvent re-lays the page only when the width crosses the
    // threshold.
    Lay_Out(2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);

    connect(show_, &QPushButton::clicked, this, &Stats_View::Refresh);
    // The timer is only started in showEvent and stopped in hideEvent, so a hidden view does not
    // poll.
    check_ = new QTimer(this);
    connect(check_, &QTimer::timeout, this, &Stats_View::Check_History);
}

// Every widget is removed first so that adding it again does not leave it in two cells. With two
// columns, section 5 goes to column 1 with its heading on row 5 / 2 * 2 = 4 and its body on row 5.
// In one column it goes to rows 10 and 11. The months' table, index 10, starts on row 10 in either
// layout.
void Stats_View::Lay_Out(int columns) {
    columns_ = columns;
    for (const auto& [heading, body] : sections_) {
        if (heading)
            grid_->removeWidget(heading);
        grid_->removeWidget(body);
    }
    // Side by side in pairs on a wide window; one under another on a narrow one, where each
    // keeps the width its columns need. The months' table, the widest, takes the whole width.
    for (size_t i = 0; i < sections_.size(); ++i) {
        const auto& [heading, body] = sections_[i];
        const bool whole_width = i + 1 == sections_.size();
        const int column = columns == 2 && !whole_width ? static_cast<int>(i % 2) : 0;
        const int span = whole_width ? columns : 1;
        const int top = static_cast<int>(columns == 2 ? i / 2 * 2 : i * 2);
        if (heading)
            grid_->addWidget(heading, top, column, 1, span);
        // A short table at the top of its cell, beside a taller one.
        grid_->addWidget(body, top + 1, column, 1, span,
                         qobject_cast<QTableWidget*>(body) ? Qt::AlignTop : Qt::Alignment());
    }
    // In one column the second column gets no stretch, so column 0 takes the whole width.
    grid_->setColumnStretch(1, columns == 2 ? 1 : 0);
}

void Stats_View::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int columns = width() >= 1000 ? 2 : 1;
    if (columns != columns_)
        Lay_Out(columns);
}

Stats_View::~Stats_View() {
    // Bumping the shared counter makes each running worker see itself superseded at its next day
    // and stop feeding the builder. Joining then waits for every thread before the members it uses
    // go away.
    ++*latest_;
    for (auto& worker : workers_)
        worker.join();
}

void Stats_View::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Check_History();
    check_->start(500);
}

void Stats_View::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    check_->stop();
}

void Stats_View::Check_History() {
    // The first time, and whenever the window holds another history since, the span is worked
    // out with what it holds now.
    const auto history = history_();
    // Nothing is done when no history is loaded, while a worker is still out, or when the stats on
    // show were built from the very history now held, compared through the weak pointer.
    if (!history || running_ > 0 || (shown_ && shown_of_.lock() == history))
        return;
    // Defaults apply only until a span has been chosen. The Refresh below sets chosen_, so from
    // then on a new history is worked out over the dates already in the edits.
    if (!chosen_) {
        const auto days = history->Days();
        if (days.empty())
            return;
        // "to" is first_to_ when set, otherwise the last recorded day. "from" is first_from_, or,
        // with only first_to_ set, the earlier of the first day and "to", otherwise the thirty
        // days ending on the last day.
        const Day_Key to = first_to_.value_or(days.back());
        const Day_Key from = first_from_.value_or(
            first_to_ ? std::min(days.front(), to) : Default_Stats_From(days.front(), days.back()));
        from_->setDate(To_Date(from));
        to_->setDate(To_Date(to));
    }
    Refresh();
}

void Stats_View::Show_Span(Day_Key from, Day_Key to) {
    // Marks the span as chosen so that Check_History does not later overwrite these dates with the
    // defaults.
    chosen_ = true;
    from_->setDate(To_Date(from));
    to_->setDate(To_Date(to));
    Start(from, to);
}

void Stats_View::Refresh() {
    chosen_ = true;
    Start(To_Day(from_->date()), To_Day(to_->date()));
}

void Stats_View::Start(Day_Key from, Day_Key to) {
    auto history = history_();
    if (!history)
        return;
    // running_ counts requests whose Done has not yet run. At zero, every thread has already
    // posted its result as its last step, so the joins here are brief and the finished threads are
    // cleared.
    if (running_ == 0) {
        for (auto& worker : workers_)
            worker.join();
        workers_.clear();
    }
    // A reversed span is read the right way round, so choosing a "to" before the "from" still
    // works.
    if (to < from)
        std::swap(from, to);
    // Numbers this request, and at the same time marks every older worker as superseded.
    const std::uint64_t request = ++*latest_;
    ++running_;
    status_->setText("Working out the statistics ...");
    // The worker holds the history it was handed, even if the window moves to another, and
    // reads it only while the window's follow waits for Busy() to end.
    workers_.emplace_back([this, history, from, to, request, latest = latest_] {
        const Record_Store& store = history->Store();
        Stats_Builder builder({}, from, to);
        bool superseded = false;
        store.For_Each_Day(from, to, [&](const Day_Records& day) {
            // The assignment inside the test latches superseded, so once a newer request has
            // bumped the counter, every remaining day is skipped at no cost.
            if (superseded || (superseded = *latest != request))
                return;
            Feed_Day(builder, store.Zones(), day);
        });
        std::shared_ptr<const Span_Stats> stats;
        // A superseded worker posts a null result. Done discards it but still counts it off
        // running_.
        if (!superseded)
            stats = std::make_shared<const Span_Stats>(std::move(builder).Finish());
        // Dropped unseen if the view is gone first: its destructor waits for this thread.
        QMetaObject::invokeMethod(
            this,
            [this, request, stats, of = std::weak_ptr<const History>(history)] {
                Done(request, stats, of);
            },
            Qt::QueuedConnection);
    });
}

void Stats_View::Done(std::uint64_t request, std::shared_ptr<const Span_Stats> stats,
                      std::weak_ptr<const History> of) {
    // Runs on the GUI thread through the queued call. running_ drops for every reply, including
    // discarded ones, so it reaches zero only when each worker has answered.
    --running_;
    if (request != *latest_ || !stats)
        return; // a newer request's answer is on its way
    shown_ = std::move(stats);
    // Held weakly, so the view does not keep an old history alive; it is only used to compare
    // against the current history in Check_History.
    shown_of_ = std::move(of);
    Fill();
}

void Stats_View::Fill() {
    // Needs shown_ to be set; it is only called from Done, right after a non-null result is
    // stored.
    const Span_Stats& s = *shown_;
    const Distribution& d = s.Values;
    status_->setText(s.Records ? QString("%1 records").arg(s.Records)
                               : QString("No records in this span."));

    std::vector<QStringList> rows = {
        {"Minutes recorded", QString::number(s.Records)},
        {"Of the span's minutes", QString::number(s.Span_Minutes)},
        {"Recorded share", Share(s.Records, s.Span_Minutes)},
        {"Mean mHz", Fixed(d.All.Mean())},
        {"Standard deviation mHz", Fixed(d.All.Standard_Deviation())},
        {"Lowest mHz",
         d.Lowest ? Millihertz(d.Lowest->Value) + " at " + Time_Text(d.Lowest->At) : QString()},
        {"Highest mHz",
         d.Highest ? Millihertz(d.Highest->Value) + " at " + Time_Text(d.Highest->At) : QString()},
        {"Below the band", QString::number(d.Outside_Low)},
        {"Above the band", QString::number(d.Outside_High)},
    };
    // One row for each threshold in Beyond_Millihertz, paired by index with its count in d.Beyond.
    for (size_t i = 0; i < Beyond_Millihertz.size(); ++i)
        rows.push_back(
            {QString("Beyond %1 mHz").arg(Beyond_Millihertz[i]), QString::number(d.Beyond[i])});
    Fill_Rows(summary_, rows);
    Fit_Rows(summary_);

    rows.clear();
    for (const auto& p : d.Percentiles)
        rows.push_back({QString::number(p.Thousandths / 1000.0) + " %", Millihertz(p.Value)});
    Fill_Rows(percentiles_, rows);
    Fit_Rows(percentiles_);

    // The histogram as an outline of its 1 mHz bins: below the band blue, in it green, above
    // it red, as the web page and the report colour them.
    {
        QChart* chart = histogram_->chart();
        chart->removeAllSeries();
        for (auto* axis : chart->axes())
            chart->removeAxis(axis);
        // Bins from -50 inclusive to 50 exclusive count as the band, so bin -50 is green and bin
        // 50 is red. Each side becomes its own area series.
        constexpr std::int64_t Band_Millihertz = 50;
        const std::pair<Palette_Colour, std::function<bool(std::int64_t)>> sides[] = {
            {Palette_Colour::Low_Side, [](std::int64_t bin) { return bin < -Band_Millihertz; }},
            {Palette_Colour::Band,
             [](std::int64_t bin) { return bin >= -Band_Millihertz && bin < Band_Millihertz; }},
            {Palette_Colour::High_Side, [](std::int64_t bin) { return bin >= Band_Millihertz; }},
        };
        auto* x = new QValueAxis;
        auto* y = new QValueAxis;
        x->setTitleText("mHz from 60 Hz");
        x->setLabelFormat("%.0f");
        y->setLabelFormat("%.0f");
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        double top = 0;
        for (const auto& [colour, in_side] : sides) {
            auto* upper = new QLineSeries;
            for (const auto& [bin, count] : d.Histogram) {
                if (!in_side(bin))
                    continue;
                // Each bin becomes four points that trace a box: up its left edge, across at its
                // count, and down its right edge. Bin -3 with a count of 40 gives (-3,0), (-3,40),
                // (-2,40) and (-2,0).
                upper->append(static_cast<double>(bin), 0);
                upper->append(static_cast<double>(bin), static_cast<double>(count));
                upper->append(static_cast<double>(bin + 1), static_cast<double>(count));
                upper->append(static_cast<double>(bin + 1), 0);
                top = std::max(top, static_cast<double>(count));
            }
            auto* area = new QAreaSeries(upper);
            area->setColor(Colour_Of(colour, 190));
            area->setBorderColor(Colour_Of(colour));
            chart->addSeries(area);
            area->attachAxis(x);
            area->attachAxis(y);
        }
        // The axis runs from the first entry's bin to one past the last's. An empty histogram
        // keeps the axis defaults.
        if (!d.Histogram.empty())
            x->setRange(static_cast<double>(d.Histogram.front().first),
                        static_cast<double>(d.Histogram.back().first + 1));
        // Adds 5 % of headroom, with at least 1 so that an empty histogram still gets a valid
        // range.
        y->setRange(0, std::max(1.0, top * 1.05));
        x->applyNiceNumbers();
        y->applyNiceNumbers();
    }
    // Around the hour: the mean over the lowest-to-highest band.
    {
        QChart* chart = hour_->chart();
        chart->removeAllSeries();
        for (auto* axis : chart->axes())
            chart->removeAxis(axis);
        auto* low = new QLineSeries;
        auto* high = new QLineSeries;
        auto* mean = new QLineSeries;
        // Both bounds start at zero, so the axis always includes 60 Hz itself. The range is then
        // padded by 1 mHz on each side.
        double bottom = 0, top = 0;
        for (size_t m = 0; m < s.Minute_Of_Hour.size(); ++m) {
            const Range_Moments& r = s.Minute_Of_Hour[m];
            // Minutes with no records are left out of all three lines, rather than plotted as
            // zero.
            if (!r.Count)
                continue;
            const double lo = static_cast<double>(r.Lowest) / Nanohertz_Per_Millihertz;
            const double hi = static_cast<double>(r.Highest) / Nanohertz_Per_Millihertz;
            low->append(static_cast<double>(m), lo);
            high->append(static_cast<double>(m), hi);
            mean->append(static_cast<double>(m), *r.Mean());
            bottom = std::min(bottom, lo);
            top = std::max(top, hi);
        }
        // Fills between the highest and lowest lines, giving the band around the mean.
        auto* band = new QAreaSeries(high, low);
        band->setColor(Colour_Of(Palette_Colour::Capacity, 60));
        band->setBorderColor(Colour_Of(Palette_Colour::Capacity, 120));
        mean->setColor(Colour_Of(Palette_Colour::Frequency));
        chart->addSeries(band);
        chart->addSeries(mean);
        auto* x = new QValueAxis;
        auto* y = new QValueAxis;
        x->setRange(0, 60);
        x->setTickCount(5);
        x->setLabelFormat("%d");
        x->setTitleText("minute of the hour");
        y->setRange(bottom - 1, top + 1);
        y->applyNiceNumbers();
        y->setLabelFormat("%.0f");
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        for (QAbstractSeries* series :
             {static_cast<QAbstractSeries*>(band), static_cast<QAbstractSeries*>(mean)}) {
            series->attachAxis(x);
            series->attachAxis(y);
        }
    }

    rows.clear();
    // Each minute row shows the first entry of Largest, or blanks when that list is empty.
    for (const auto& b : s.Steps)
        rows.push_back({QString::asprintf(":%02d", b.Minute), QString::number(b.Steps.Count),
                        Fixed(b.Mean()), Fixed(b.Standard_Deviation()),
                        b.Largest.empty() ? QString()
                                          : QString::number(b.Largest.front().Millihertz(), 'f', 3),
                        b.Largest.empty() ? QString() : Time_Text(b.Largest.front().At)});
    Fill_Rows(steps_, rows);
    Fit_Rows(steps_);

    heatmap_->Show(&s.Days);
    // Allows 8 px per day plus the 14 px header, kept between 120 and 480; thirty days give 254
    // px.
    heatmap_->setMinimumHeight(std::clamp(static_cast<int>(s.Days.size()) * 8 + 14, 120, 480));

    rows.clear();
    for (const auto& e : s.Sustained)
        rows.push_back({QString::fromUtf8(Side_Text(e.Side).data(),
                                          static_cast<qsizetype>(Side_Text(e.Side).size())),
                        Time_Text(e.First), Time_Text(e.Last), QString::number(e.Minutes),
                        QString::fromStdString(e.Extreme_Text)});
    Fill_Rows(sustained_, rows);
    // Row r matches s.Sustained[r] because Fill_Rows made one row per event in the same order.
    // Only the side cell is coloured.
    for (int r = 0; r < sustained_->rowCount(); ++r)
        sustained_->item(r, 0)->setForeground(Colour_Of(s.Sustained[r].Side == Band_Side::Low
                                                            ? Palette_Colour::Low_Side
                                                            : Palette_Colour::High_Side));
    // The gaps, stuck values, spikes and months are not passed to Fit_Rows, so they keep the 120
    // px minimum from Table and scroll within it when long.
    rows.clear();
    for (const auto& g : s.Gaps)
        rows.push_back({Time_Text(g.Start), Time_Text(g.End), QString::number(g.Minutes)});
    Fill_Rows(gaps_, rows);
    rows.clear();
    for (const auto& r : s.Stuck)
        rows.push_back({Time_Text(r.First), Time_Text(r.Last), QString::number(r.Records),
                        Millihertz(r.Value)});
    Fill_Rows(stuck_, rows);
    rows.clear();
    for (const auto& p : s.Spikes)
        rows.push_back(
            {Time_Text(p.At), Millihertz(p.Value), Millihertz(p.Previous), Millihertz(p.Next)});
    Fill_Rows(spikes_, rows);
    rows.clear();
    for (const auto& m : s.Months)
        rows.push_back(
            {QString::asprintf("%04d-%02d", m.Day.Year, m.Day.Month),
             QString::number(m.Values.Count), Fixed(m.Values.Mean()),
             Fixed(m.Values.Standard_Deviation()), QString::number(m.Outside_Low),
             QString::number(m.Outside_High), QString::number(m.Events_Low),
             QString::number(m.Events_High), QString::number(m.Sustained_Low),
             QString::number(m.Sustained_High),
             m.Largest_Step ? QString::number(m.Largest_Step->Millihertz(), 'f', 3) : QString()});
    Fill_Rows(months_, rows);
}

Day_Key Default_Stats_From(Day_Key first, Day_Key last) {
    // Counts back 29 whole days from the last day, so the default span covers thirty days
    // including the last one. When the last day is the 31st of a month, it starts on the 2nd.
    // std::max keeps it from starting before the first recorded day.
    const std::int64_t back = Days_From_Civil(last.Year, last.Month, last.Day) - 29;
    return std::max(first, Day_From_Days(back));
}

} // namespace tazel
