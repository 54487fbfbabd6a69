#include "history_window.h"

#include "chart_scale.h"
#include "day_charts.h"
#include "log_names.h"
#include "number_text.h"
#include "range_view.h"
#include "stats_view.h"

#include <QChart>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <memory>

namespace tazel {

namespace {

QString Bytes(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

int Day_Number(Day_Key day) {
    return day.Year * 10000 + day.Month * 100 + day.Day;
}

Day_Key Day_From_Number(int number) {
    return {static_cast<std::int16_t>(number / 10000),
            static_cast<std::uint8_t>(number / 100 % 100), static_cast<std::uint8_t>(number % 100)};
}

// The clock alone on the day shown; the date too for a time on another day.
QString When(const Record_Time& time, Day_Key shown) {
    if (Day_Of(time) == shown)
        return Bytes(Clock_Text(time));
    return Bytes(Day_Text(Day_Of(time)).substr(5) + " " + Clock_Text(time));
}

// Room on either side of an event zoomed to, so the minutes around it show too.
constexpr int Zoom_Margin_Seconds = 15 * 60;

// "." says nothing in a title bar: the directory as a path from the root.
std::filesystem::path Full_Path(std::filesystem::path dir) {
    std::error_code ec;
    auto full = std::filesystem::canonical(dir, ec);
    return ec ? std::filesystem::absolute(dir, ec) : full;
}

// Where the window's size and place are kept between starts.
constexpr const char* Geometry_Key = "window/geometry";

// The running log's day is today while the monitor is still writing it: a log left by a
// monitor that stopped long ago holds some past day.
constexpr auto Running_Log_Current_For = std::chrono::hours(1);

bool Running_Log_Is_Current(const std::filesystem::path& dir) {
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(dir / Running_Log_Name, ec);
    return !ec && std::filesystem::file_time_type::clock::now() - written < Running_Log_Current_For;
}

// Whether `dir` holds any file the monitor writes its records to.
bool Holds_Monitor_Logs(const std::filesystem::path& dir) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == Running_Log_Name || name == Merge_File_Name ||
            name.starts_with(Dated_Log_Prefix))
            return true;
    }
    return false;
}

const char* const Event_Columns[] = {"side", "start", "end", "min", "extreme", "at"};

} // namespace

History_Window::History_Window(std::filesystem::path dir, std::optional<Day_Key> first_day,
                               std::optional<Day_Key> range_from, std::optional<Day_Key> range_to,
                               QWidget* parent)
    : QWidget(parent), reader_(Full_Path(std::move(dir)), *this),
      history_(std::make_shared<History>(reader_.Dir())), first_day_(first_day),
      range_from_(range_from), range_to_(range_to) {
    setWindowTitle("Tazel Morvish history: " + QString::fromStdString(history_->Dir().string()));
    Build_Controls();
    // A span asked for on the command line, without a day, is what the user came to see.
    if ((range_from || range_to) && !first_day)
        tabs_->setCurrentWidget(range_);
    Place_Window();
    Connect_Handlers();
    status_->setText(
        QString("Reading %1 ...").arg(QString::fromStdString(history_->Dir().string())));
    // Years of logs take a while to read: the window stays live meanwhile, and shows the
    // newest days as soon as they are read.
    reading_thread_ = std::thread([this] {
        try {
            reader_.Read();
        } catch (const std::system_error&) {
            // Whole_Read has said why.
        }
    });
}

History_Window::~History_Window() {
    if (reading_thread_.joinable())
        reading_thread_.join();
}

void History_Window::First_Look(std::shared_ptr<const History> look) {
    QMetaObject::invokeMethod(
        this, [this, look = std::move(look)] { First_Look_Done(look); }, Qt::QueuedConnection);
}

void History_Window::Whole_Read(const Refresh_Result& result, const std::string& error) {
    QMetaObject::invokeMethod(
        this, [this, result, error] { First_Read_Done(result, error); }, Qt::QueuedConnection);
}

bool History_Window::Wait_For_First_Read(int timeout_ms) {
    QDeadlineTimer deadline(timeout_ms);
    while (reading_ && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return !reading_;
}

void History_Window::First_Look_Done(std::shared_ptr<const History> look) {
    history_ = std::move(look);
    Fill_Day_List();
    const auto whole = history_->Whole_Days();
    const Day_Key newest =
        history_->Running_Day().value_or(whole.empty() ? Day_Key{} : whole.back());
    const Day_Key wanted = first_day_.value_or(newest);
    if (std::binary_search(whole.begin(), whole.end(), wanted))
        Show_Day(wanted);
    status_->setText(QString("Reading the older days of %1 ...")
                         .arg(QString::fromStdString(history_->Dir().string())));
}

void History_Window::First_Read_Done(const Refresh_Result& first, const std::string& error) {
    reading_thread_.join();
    reading_ = false;
    // The first look goes: whatever showed it is shown again from the whole reading at once.
    history_ = reader_.Whole();
    if (!error.empty()) {
        Fill_Day_List();
        if (shown_)
            Show_Day(*shown_);
        status_->setText(QString("Cannot read %1: %2")
                             .arg(QString::fromStdString(history_->Dir().string()),
                                  QString::fromLocal8Bit(error.c_str())));
        return;
    }
    Fill_Day_List();
    const auto days = history_->Days();
    if (first_day_)
        Show_Day(*first_day_);
    else if (shown_)
        Show_Day(*shown_); // the newest, or the one chosen since
    else if (!days.empty())
        Show_Day(days.back());
    if (!days.empty())
        range_->Show_Range(
            *history_,
            range_from_.value_or(Default_Range_From(days.front(), range_to_.value_or(days.back()))),
            range_to_.value_or(days.back()));
    Show_Status(first);
    follow_timer_->start(Follow_Interval_Ms);
}

void History_Window::Build_Controls() {
    day_list_ = new QListWidget(this);
    day_list_->setObjectName("Day_List");
    // As narrow as a date: the right pane's values need the room more. Today is marked in bold,
    // and said in full in the day's title.
    QFont bold = day_list_->font();
    bold.setBold(true);
    day_list_->setMaximumWidth(QFontMetrics(bold).horizontalAdvance("2014-01-04") +
                               day_list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16);

    charts_ = new Day_Charts(this);
    charts_->setObjectName("Day_Charts");
    day_title_ = new QLabel(this);
    day_title_->setObjectName("Day_Title");
    QFont title_font = day_title_->font();
    title_font.setBold(true);
    title_font.setPointSizeF(title_font.pointSizeF() * 1.3);
    day_title_->setFont(title_font);
    whole_day_ = new QPushButton("Whole day", this);

    event_table_ = new QTableWidget(0, static_cast<int>(std::size(Event_Columns)), this);
    event_table_->setObjectName("Event_Table");
    QStringList titles;
    for (const char* title : Event_Columns)
        titles << title;
    event_table_->setHorizontalHeaderLabels(titles);
    event_table_->verticalHeader()->hide();
    event_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    event_table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    event_table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // A line of text a row, so that more of a busy day's events show at once.
    const int row_height = event_table_->fontMetrics().height() + 6;
    event_table_->verticalHeader()->setMinimumSectionSize(row_height);
    event_table_->verticalHeader()->setDefaultSectionSize(row_height);

    summary_table_ = new QTableWidget(0, 2, this);
    summary_table_->setObjectName("Summary_Table");
    summary_table_->horizontalHeader()->hide();
    summary_table_->verticalHeader()->hide();
    summary_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    summary_table_->horizontalHeader()->setStretchLastSection(true);
    // A value wider than the side wraps onto a second line rather than being cut.
    summary_table_->setWordWrap(true);
    summary_table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    summary_table_->verticalHeader()->setMinimumSectionSize(row_height);
    summary_table_->verticalHeader()->setDefaultSectionSize(row_height);

    auto* side = new QWidget(this);
    auto* side_layout = new QVBoxLayout(side);
    side_layout->setContentsMargins(0, 0, 0, 0);
    auto* title_row = new QHBoxLayout;
    title_row->addWidget(day_title_);
    title_row->addStretch();
    title_row->addWidget(whole_day_);
    side_layout->addLayout(title_row);
    // Wrapped, so that a narrow window narrows the side rather than the charts.
    auto* events_title = new QLabel(
        "Excursion events (choose one, or drag across a chart, to zoom; Esc: whole day)", side);
    events_title->setWordWrap(true);
    side_layout->addWidget(events_title);
    side_layout->addWidget(event_table_, 3);
    side_layout->addWidget(new QLabel("Day summary", side));
    side_layout->addWidget(summary_table_, 2);

    // On a screen too short for five readable charts, they scroll rather than squeeze.
    auto* charts_scroll = new QScrollArea(this);
    charts_scroll->setWidget(charts_);
    charts_scroll->setWidgetResizable(true);
    charts_scroll->setFrameShape(QFrame::NoFrame);
    charts_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* day_split = new QSplitter(Qt::Horizontal, this);
    day_split->addWidget(charts_scroll);
    day_split->addWidget(side);
    day_split->setStretchFactor(0, 3);
    day_split->setStretchFactor(1, 1);
    // Shares of the width, whatever the window's.
    day_split->setSizes({3000, 1000});

    range_ = new Range_View(this);
    range_->setObjectName("Range_View");
    tabs_ = new QTabWidget(this);
    tabs_->addTab(day_split, "Day");
    tabs_->addTab(range_, "Range of days");
    // Asked for the history each time: the window moves from its first look to the whole.
    stats_ = new Stats_View([this] { return std::shared_ptr<const History>(history_); }, this);
    stats_->setObjectName("Stats_View");
    stats_->Set_First_Span(range_from_, range_to_);
    tabs_->addTab(stats_, "Statistics");

    status_ = new QLabel(this);
    status_->setObjectName("Status");
    auto* main_row = new QHBoxLayout;
    main_row->addWidget(day_list_);
    main_row->addWidget(tabs_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(main_row, 1);
    layout->addWidget(status_);

    follow_timer_ = new QTimer(this);
}

void History_Window::Place_Window() {
    QSettings settings;
    if (restoreGeometry(settings.value(Geometry_Key).toByteArray())) {
        // The screen it was last on may be gone, or smaller now.
        const QScreen* screen = QGuiApplication::screenAt(geometry().center());
        if (screen && screen->availableGeometry().contains(frameGeometry()))
            return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        resize(1280, 860);
        return;
    }
    const QRect room = screen->availableGeometry();
    // The frame and title bar come on top of the size: leave them room.
    const QSize size(std::min(1280, room.width() - 16), std::min(900, room.height() - 48));
    resize(size);
    move(room.left() + (room.width() - size.width()) / 2,
         room.top() + std::max(0, (room.height() - size.height() - 40) / 2));
}

void History_Window::closeEvent(QCloseEvent* event) {
    QSettings().setValue(Geometry_Key, saveGeometry());
    QWidget::closeEvent(event);
}

void History_Window::Connect_Handlers() {
    connect(day_list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            Show_Day(Day_From_Number(item->data(Qt::UserRole).toInt()));
    });
    connect(event_table_, &QTableWidget::itemSelectionChanged, this, &History_Window::Event_Chosen);
    // A click on the row already chosen changes no selection, yet after a drag across a chart
    // it is how to go back to the event.
    connect(event_table_, &QTableWidget::cellClicked, this, &History_Window::Event_Chosen);
    connect(whole_day_, &QPushButton::clicked, this, &History_Window::Whole_Day);
    connect(follow_timer_, &QTimer::timeout, this, &History_Window::Follow_Logs);
    // A narrower side wraps the summary's values onto more lines.
    // Queued: the stretched column settles after the header says it changed.
    connect(
        summary_table_->horizontalHeader(), &QHeaderView::sectionResized, summary_table_,
        [this] { summary_table_->resizeRowsToContents(); }, Qt::QueuedConnection);
    // The window's, whichever control has the focus.
    auto* earlier = new QShortcut(QKeySequence(Qt::Key_Left), this);
    auto* later = new QShortcut(QKeySequence(Qt::Key_Right), this);
    auto* whole_day = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(whole_day, &QShortcut::activated, this, &History_Window::Whole_Day);
    connect(earlier, &QShortcut::activated, this, [this] { Move_Day(-1); });
    connect(later, &QShortcut::activated, this, [this] { Move_Day(+1); });
}

void History_Window::Fill_Day_List() {
    const QSignalBlocker block(day_list_);
    day_list_->clear();
    const auto days = history_->Days();
    const auto today =
        Running_Log_Is_Current(history_->Dir()) ? history_->Running_Day() : std::nullopt;
    for (auto it = days.rbegin(); it != days.rend(); ++it) {
        auto* item = new QListWidgetItem(Bytes(Day_Text(*it)), day_list_);
        if (today && *it == *today) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            item->setToolTip("today: the day the monitor is recording");
        }
        item->setData(Qt::UserRole, Day_Number(*it));
        if (shown_ && *it == *shown_)
            day_list_->setCurrentItem(item);
    }
}

void History_Window::Show_Day(Day_Key day) {
    shown_ = day;
    {
        const QSignalBlocker block(day_list_);
        for (int i = 0; i < day_list_->count(); ++i)
            if (day_list_->item(i)->data(Qt::UserRole).toInt() == Day_Number(day))
                day_list_->setCurrentRow(i);
    }
    const bool today = Running_Log_Is_Current(history_->Dir()) && history_->Running_Day() == day;
    day_title_->setText(Bytes(Day_Text(day)) + (today ? "  (today)" : ""));
    charts_->Show_Day(*history_, day);
    Fill_Events();
    Fill_Summary();
}

void History_Window::Move_Day(int step) {
    if (reading_)
        return;
    const auto days = history_->Days();
    if (days.empty())
        return;
    if (!shown_) {
        Show_Day(days.back());
        return;
    }
    if (step < 0) {
        const auto at = std::lower_bound(days.begin(), days.end(), *shown_);
        if (at != days.begin())
            Show_Day(*(at - 1));
    } else {
        const auto at = std::upper_bound(days.begin(), days.end(), *shown_);
        if (at != days.end())
            Show_Day(*at);
    }
}

void History_Window::Fill_Events() {
    const QSignalBlocker block(event_table_);
    event_table_->clearContents();
    const auto events = shown_ ? history_->Events_On(*shown_) : Event_Range{};
    event_table_->setRowCount(static_cast<int>(events.size()));
    for (int row = 0; row < static_cast<int>(events.size()); ++row) {
        const auto& e = events[static_cast<size_t>(row)];
        const QString cells[] = {Bytes(std::string(Side_Text(e.Side))),
                                 When(e.First, *shown_),
                                 When(e.Last, *shown_),
                                 QString::number(e.Minutes),
                                 Bytes(e.Extreme_Text),
                                 When(e.Extreme_At, *shown_)};
        for (int c = 0; c < static_cast<int>(std::size(cells)); ++c)
            event_table_->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    event_table_->resizeColumnsToContents();
    // Every column in view, the "at" too: the side narrows the charts rather than cut them.
    int width = 2 * event_table_->frameWidth() +
                event_table_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int c = 0; c < event_table_->columnCount(); ++c)
        width += event_table_->columnWidth(c);
    event_table_->setMinimumWidth(width);
}

void History_Window::Fill_Summary() {
    summary_table_->clearContents();
    if (!shown_)
        return;
    const Day_Summary s = history_->Summary(*shown_);
    auto at = [](const Extreme_Reading& e) {
        return Bytes(Plain_Number(e.Text)) + " at " + Bytes(Clock_Text(e.At));
    };
    const std::pair<const char*, QString> rows[] = {
        {"records", QString("%1 of %2 minutes (%3%)")
                        .arg(s.Records)
                        .arg(s.Day_Minutes)
                        .arg(s.Coverage() * 100, 0, 'f', 1)},
        {"events low / high", QString("%1 / %2").arg(s.Events_Low).arg(s.Events_High)},
        {"minutes outside", QString("%1 (%2% of the records)")
                                .arg(s.Minutes_Outside)
                                .arg(s.Outside_Share() * 100, 0, 'f', 1)},
        {"max demand MW", at(s.Demand.Max)},
        {"min demand MW", at(s.Demand.Min)},
        {"max wind MW", at(s.Wind.Max)},
        {"min wind MW", at(s.Wind.Min)},
        {"max wind %", at(s.Wind_Percent.Max)},
        {"min wind %", at(s.Wind_Percent.Min)},
        {"max frequency Hz", at(s.Frequency.Max)},
        {"min frequency Hz", at(s.Frequency.Min)},
    };
    const int count = s.Records > 0 ? static_cast<int>(std::size(rows)) : 1;
    summary_table_->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        summary_table_->setItem(row, 0, new QTableWidgetItem(rows[row].first));
        summary_table_->setItem(row, 1, new QTableWidgetItem(rows[row].second));
    }
    summary_table_->resizeColumnToContents(0);
    summary_table_->resizeRowsToContents();
}

void History_Window::Event_Chosen() {
    const auto rows = event_table_->selectionModel()->selectedRows();
    if (rows.isEmpty() || !shown_)
        return;
    const auto events = history_->Events_On(*shown_);
    const auto row = static_cast<size_t>(rows.front().row());
    if (row >= events.size())
        return;
    const Day_Span span = Event_Span_On(events[row], *shown_);
    charts_->Zoom_To(std::max(0, span.First_Second - Zoom_Margin_Seconds),
                     std::min(86400, span.Last_Second + Zoom_Margin_Seconds));
}

void History_Window::Whole_Day() {
    // The event zoomed to is no longer chosen, so that choosing it again zooms again.
    {
        const QSignalBlocker block(event_table_);
        event_table_->clearSelection();
        event_table_->setCurrentIndex({});
    }
    charts_->Whole_Day();
}

void History_Window::Open_Statistics() {
    tabs_->setCurrentWidget(stats_);
}

void History_Window::Follow_Logs() {
    // The statistics being worked out read the history on another thread: it gains nothing
    // until they are done, a second at most for a year.
    if (reading_ || stats_->Busy())
        return;
    const auto today_before = history_->Running_Day();
    const auto days_before = history_->Days();
    Refresh_Result result;
    try {
        result = reader_.Read();
    } catch (const std::system_error& e) {
        status_->setText(QString("Cannot read %1: %2")
                             .arg(QString::fromStdString(history_->Dir().string()), e.what()));
        return;
    }
    if (result.Days_Changed.empty() && history_->Running_Day() == today_before)
        return;
    const bool new_day = history_->Running_Day() != today_before;
    Fill_Day_List();
    // Following the monitor's day: on into the next one when the monitor moves on.
    if (new_day && today_before && shown_ == today_before && history_->Running_Day())
        Show_Day(*history_->Running_Day());
    else if (shown_ &&
             std::binary_search(result.Days_Changed.begin(), result.Days_Changed.end(), *shown_))
        Show_Day(*shown_);
    const auto days_now = history_->Days();
    if (!days_before.empty() && !days_now.empty() && days_now.back() != days_before.back())
        range_->Follow_New_Day(days_before.back(), days_now.back());
    else if (days_before.empty() && !days_now.empty())
        range_->Show_Range(*history_, Default_Range_From(days_now.front(), days_now.back()),
                           days_now.back());
    // The first records in a directory that had none: show them.
    if (!shown_ && !days_now.empty())
        Show_Day(days_now.back());
    range_->Refresh();
    Show_Status(result);
}

void History_Window::Show_Status(const Refresh_Result&) {
    if (history_->Store().Record_Count() == 0 && history_->Lines_Skipped() == 0 &&
        !Holds_Monitor_Logs(history_->Dir())) {
        status_->setText(QString("No monitor logs in %1: the monitor (Tazel_Morvish_1) writes them "
                                 "in the folder it runs in. Open that folder instead.")
                             .arg(QString::fromStdString(history_->Dir().string())));
        return;
    }
    if (history_->Store().Record_Count() == 0 && history_->Lines_Skipped() == 0) {
        status_->setText(QString("No records yet in %1: the monitor writes its first about a "
                                 "minute after it starts.")
                             .arg(QString::fromStdString(history_->Dir().string())));
        return;
    }
    const size_t days = history_->Store().Days().size();
    const size_t records = history_->Store().Record_Count();
    QString text = QString("%1: %2 %3, %4 %5")
                       .arg(QString::fromStdString(history_->Dir().string()))
                       .arg(days)
                       .arg(days == 1 ? "day" : "days")
                       .arg(records)
                       .arg(records == 1 ? "record" : "records");
    if (history_->Lines_Skipped() > 0) {
        const auto& first = history_->Skipped_Lines().front();
        text += QString("; %1 lines skipped, the first %2 line %3: %4")
                    .arg(history_->Lines_Skipped())
                    .arg(Bytes(first.File))
                    .arg(first.Line)
                    .arg(Bytes(first.Why));
    }
    status_->setText(text);
}

} // namespace tazel
