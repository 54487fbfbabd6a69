/*
 * Drives History_Window through its public accessors over logs written to a temporary directory,
 * as a user and the monitor would. Each test writes its logs (Fixture_Logs or Ten_Years), builds a
 * window and blocks in Wait_For_First_Read until the reader's thread has handed over the whole
 * history; only then are the day list, charts, tables and status worth checking. Later changes to
 * the logs reach the window either by a direct Follow_Logs call or by its own follow timer. The
 * small helpers pick series, lines, list texts and drawn labels out of Qt's objects, and main sets
 * the clock zone, platform and settings mode that every test relies on.
 */
#include "day_charts.h"
#include "history_stats.h"
#include "history_window.h"
#include "qt_wait.h"
#include "range_view.h"
#include "stats_json.h"
#include "stats_view.h"
#include "temp_dir.h"

#include <QApplication>
#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <QValueAxis>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace tazel {
namespace {

using testing::Temp_Dir;

// A record of 2013 at second 30; `day` as the record writes month and day, "01,04".
std::string Rec(const char* day, int hour, int minute, const char* freq = "60.000") {
    // Well over the longest record built here, about 83 characters with its CRLF; snprintf cuts a
    // longer one short rather than writing past the buffer.
    char line[160];
    std::snprintf(line, sizeof line,
                  "2013,000,%s,%02d,%02d,30,CST,%s,-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,"
                  "18\r\n",
                  day, hour, minute, freq);
    return line;
}

// 2013-01-04 10:00 to 10:59 in a dated log, without 10:30 and 10:32 (a lone 10:31 between the
// gaps), a low event at 10:10-10:12 and a high one at 10:40; 2013-01-05 00:00 to 00:04 in the
// running log, the monitor's day.
struct Fixture_Logs {
    Temp_Dir dir;
    Fixture_Logs() {
        std::string dated = "RESTART\r\n";
        // Minutes 0 to 59 less 30 and 32 leave 58 records: 10:00-10:29 (30 of them), the lone
        // 10:31, and 10:33-10:59 (27), which the frequency chart draws as two lines and a dot.
        for (int m = 0; m < 60; ++m) {
            if (m == 30 || m == 32)
                continue;
            // Three minutes at 59.940 make the low event that the event table counts as 3, and the
            // single 60.060 the high one; together they are the 4 minutes outside the band that
            // the range view shows for this day.
            const char* freq = m >= 10 && m <= 12 ? "59.940" : m == 40 ? "60.060" : "60.000";
            dated += Rec("01,04", 10, m, freq);
        }
        // A dated log beside the running one: the reader finds both, so the list holds two days.
        dir.Write("TAZEL_MORVISH_LOG_2013_004_Jan_04_09876_5994.txt", dated);
        std::string running = "Begin 2013,5\r\n";
        for (int m = 0; m < 5; ++m)
            running += Rec("01,05", 0, m);
        // Under this name the log is the running one, and its day is marked today while the file
        // is recent.
        dir.Write("Tazel_System_Conditions_Output.txt", running);
    }
};

template <typename Series> std::vector<Series*> Series_Of(QChart* chart) {
    // Keeps the chart's own order, which the area test compares against; series of other kinds are
    // skipped because qobject_cast returns null for them.
    std::vector<Series*> found;
    for (auto* s : chart->series())
        if (auto* typed = qobject_cast<Series*>(s))
            found.push_back(typed);
    return found;
}

std::vector<QLineSeries*> Lines_Named(QChart* chart, const QString& name) {
    // Several series share a name where gaps split one quantity, and all of them are returned.
    std::vector<QLineSeries*> lines;
    for (auto* line : Series_Of<QLineSeries>(chart))
        if (line->name() == name)
            lines.push_back(line);
    return lines;
}

// The days as listed, today's marked as the list marks it (in bold).
QStringList Day_Texts(QListWidget* list) {
    QStringList texts;
    // Bold is the only mark read; the two spaces and "(today)" are this helper's own, matched
    // against the expected lists.
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text() + (list->item(i)->font().bold() ? "  (today)" : "");
    return texts;
}

TEST(History_Window, ListsTheDaysNewestFirstAndOpensOnTheNewest) {
    Fixture_Logs logs;
    History_Window window(logs.dir.Path(), std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(window.Wait_For_First_Read());
    // Newest first: 01-05 from the running log above 01-04 from the dated one.
    EXPECT_EQ(Day_Texts(window.Day_List()), (QStringList{"2013-01-05  (today)", "2013-01-04"}));
    EXPECT_EQ(window.Shown_Day(), (Day_Key{2013, 1, 5}));
    EXPECT_EQ(window.Day_List()->currentRow(), 0);
}

TEST(History_Window, OpensAtOnceAndReadsTheLogsOffItsThread) {
    Fixture_Logs logs;
    History_Window window(logs.dir.Path(), std::nullopt, std::nullopt, std::nullopt);
    // Nothing of the logs is shown until the window's events run again.
    EXPECT_TRUE(window.Reading());
    EXPECT_TRUE(window.Status()->text().startsWith("Reading ")) << "it says what it is doing";
    // Both calls come before the first read is handed over, so neither may touch the history:
    // Shown_Day stays empty rather than moving to a day.
    window.Move_Day(-1);
    window.Follow_Logs();
    EXPECT_EQ(window.Shown_Day(), std::nullopt) << "the history is the reader's meanwhile";
    // Only running the window's events lets the reader's hand-over reach it; the day shown is then
    // the newest.
    ASSERT_TRUE(window.Wait_For_First_Read());
    EXPECT_EQ(window.Shown_Day(), (Day_Key{2013, 1, 5}));
}

TEST(History_Window, DrawsTheDayWithItsGapsEventsAndBand) {
    Fixture_Logs logs;
    // Opened on 2013-01-04, the dated log's day, rather than on the newest.
    History_Window window(logs.dir.Path(), Day_Key{2013, 1, 4}, std::nullopt, std::nullopt);
    ASSERT_TRUE(window.Wait_For_First_Read());
    QChart* frequency = window.Charts()->Chart(Day_Chart::Frequency);
    const auto lines = Lines_Named(frequency, "frequency");
    ASSERT_EQ(lines.size(), 2u) << "10:00-10:29 and 10:33-10:59, a gap between";
    EXPECT_EQ(lines[0]->count(), 30);
    EXPECT_EQ(lines[1]->count(), 27);
    const auto dots = Series_Of<QScatterSeries>(frequency);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0]->count(), 1) << "10:31 alone between two gaps";

    QStringList areas;
    for (auto* area : Series_Of<QAreaSeries>(frequency))
        areas << area->name();
    // The band and each kind of excursion are one area each, in this order.
    EXPECT_EQ(areas, (QStringList{"band 59.95-60.05", "low excursion", "high excursion"}));

    // Every other chart splits at the same gap, so each named line comes in two pieces.
    for (auto [chart, name] : {std::pair{Day_Chart::Time_Error, "time error"},
                               {Day_Chart::Demand, "demand"},
                               {Day_Chart::Demand, "capacity"},
                               {Day_Chart::Wind, "wind MW"},
                               {Day_Chart::Wind, "wind share %"},
                               {Day_Chart::DC_Net, "net DC"}})
        EXPECT_EQ(Lines_Named(window.Charts()->Chart(chart), name).size(), 2u) << name;

    EXPECT_EQ(window.Event_Table()->rowCount(), 2);
    EXPECT_EQ(window.Event_Table()->item(0, 0)->text(), "low");
    // Column 3 holds the low event's three minutes, 10:10 to 10:12.
    EXPECT_EQ(window.Event_Table()->item(0, 3)->text(), "3");
    // 58 records in a 1440-minute day: 58/1440 is 4.03%, shown to one decimal.
    EXPECT_EQ(window.Summary_Table()->item(0, 1)->text(), "58 of 1440 minutes (4.0%)");
}

// The axis labels Qt actually draws on a chart: the visible text items of its scene.
QStringList Drawn_Labels(QChart* chart, const QRegularExpression& pattern) {
    QStringList labels;
    for (auto* item : chart->scene()->items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        // A label that Qt hides, or one that lies past the chart's rectangle, is not counted: the
        // test counts what a user can read.
        if (text && text->isVisible() && pattern.match(text->toPlainText()).hasMatch() &&
            chart->rect().contains(text->sceneBoundingRect()))
            labels << text->toPlainText();
    }
    return labels;
}

// A time of day, as on the horizontal axes, such as 10:30.
const QRegularExpression Time_Label("^\\d\\d:\\d\\d$");
// A plain number, negative or decimal, as on the value axes; titles and times do not match.
const QRegularExpression Value_Label("^-?\\d+(\\.\\d+)?$");

TEST(History_Window, ChartsReadAtEverySize) {
    Fixture_Logs logs;
    // A new window for each size, so no layout carries over from the size before.
    for (const QSize size : {QSize(800, 600), QSize(1280, 1024), QSize(1920, 1080)}) {
        History_Window window(logs.dir.Path(), Day_Key{2013, 1, 4}, std::nullopt, std::nullopt);
        ASSERT_TRUE(window.Wait_For_First_Read());
        window.resize(size);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50); // the axes fit to the room they settled in
        const auto at = QString("%1x%2").arg(size.width()).arg(size.height()).toStdString();
        auto height = [&](Day_Chart which) { return window.Charts()->View(which)->height(); };
        for (int i = 0; i < Day_Chart_Count; ++i) {
            const auto which = static_cast<Day_Chart>(i);
            QChart* chart = window.Charts()->Chart(which);
            // At least four times and three values must survive the layout at every size, so no
            // axis is crowded bare.
            EXPECT_GE(Drawn_Labels(chart, Time_Label).size(), 4) << at << " chart " << i;
            EXPECT_GE(Drawn_Labels(chart, Value_Label).size(), 3) << at << " chart " << i;
            for (auto* axis : chart->axes(Qt::Vertical))
                EXPECT_FALSE(axis->titleText().isEmpty()) << at << " chart " << i;
            // The key wraps: every line of it is inside the label.
            QLabel* legend = window.Charts()->Legend(which);
            // heightForWidth is the height the legend's wrapped text needs at its present width; a
            // shorter label would clip its last lines.
            EXPECT_GE(legend->height(), legend->heightForWidth(legend->width())) << at;
            if (which != Day_Chart::Frequency) {
                // The frequency chart is given more room than any other.
                EXPECT_GT(height(Day_Chart::Frequency), height(which)) << at;
            }
        }
    }
}

TEST(History_Window, ChoosingAnEventZoomsEveryChartToIt) {
    Fixture_Logs logs;
    History_Window window(logs.dir.Path(), Day_Key{2013, 1, 4}, std::nullopt, std::nullopt);
    ASSERT_TRUE(window.Wait_For_First_Read());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Selecting row 0 chooses the low event, 10:10-10:12.
    window.Event_Table()->selectRow(0);
    QTest::qWait(50);
    // The x axes count milliseconds, so the day's start is subtracted: 10:10 less a quarter hour
    // is 09:55, 595 minutes, and 10:13, the end of 10:12, plus a quarter hour is 10:28, 628
    // minutes.
    const qint64 start = window.Charts()->Day_Start_Msecs();
    for (int i = 0; i < Day_Chart_Count; ++i) {
        QChart* chart = window.Charts()->Chart(static_cast<Day_Chart>(i));
        auto* x = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).front());
        ASSERT_TRUE(x);
        // 10:10 to the end of 10:12, with a quarter of an hour either side.
        EXPECT_EQ(static_cast<qint64>(x->min()) - start, (9 * 60 + 55) * 60000);
        EXPECT_EQ(static_cast<qint64>(x->max()) - start, (10 * 60 + 28) * 60000);
    }
    // Every value axis spans what is in view, not the whole day: 09:55-10:28 holds the low
    // event's 59.94 and nothing above the band, so the frequency axis stops just past it.
    auto* frequency = qobject_cast<QValueAxis*>(
        window.Charts()->Chart(Day_Chart::Frequency)->axes(Qt::Vertical).front());
    EXPECT_LE(frequency->min(), 59.94);
    EXPECT_GE(frequency->min(), 59.90);
    EXPECT_GE(frequency->max(), 60.05) << "the band stays in view";
    EXPECT_LE(frequency->max(), 60.06) << "the 60.06 at 10:40 is out of view";

    // The frequency axis fetched above is read again after Esc, so the whole-day range has to land
    // on that same axis object.
    QTest::keyClick(&window, Qt::Key_Escape);
    auto* x = qobject_cast<QValueAxis*>(
        window.Charts()->Chart(Day_Chart::DC_Net)->axes(Qt::Horizontal).front());
    // 86400000 ms is 24 hours, the end of the day.
    EXPECT_EQ(static_cast<qint64>(x->max()) - start, 86400000) << "Escape shows the whole day";
    EXPECT_GE(frequency->max(), 60.06);

    // The same event again, by a click as a user chooses it: after Esc, and after a zoom of
    // another span while it is still chosen.
    auto click_first_event = [&] {
        QTableWidget* table = window.Event_Table();
        // The centre of row 0's cell in column 1, where a user would click.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualItemRect(table->item(0, 1)).center());
    };
    auto zoomed_to_event = [&] {
        return static_cast<qint64>(x->min()) - start == (9 * 60 + 55) * 60000 &&
               static_cast<qint64>(x->max()) - start == (10 * 60 + 28) * 60000;
    };
    click_first_event();
    EXPECT_TRUE(zoomed_to_event()) << "chosen again after Esc";
    // The row stays selected while the charts move to another span, so the next click changes no
    // selection and must still zoom back to the event.
    window.Charts()->Zoom_To(0, 3600);
    click_first_event();
    EXPECT_TRUE(zoomed_to_event()) << "chosen again while still selected";
}

TEST(History_Window, ThePointerDrawsALineAcrossEveryChartAndADragZoomsThemAll) {
    Fixture_Logs logs;
    History_Window window(logs.dir.Path(), Day_Key{2013, 1, 4}, std::nullopt, std::nullopt);
    ASSERT_TRUE(window.Wait_For_First_Read());
    window.resize(1280, 1024);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    QChartView* view = window.Charts()->View(Day_Chart::Time_Error);
    QChart* chart = view->chart();
    auto at = [&](qreal fraction) {
        // Measured within the plot area rather than the whole chart, so 0.25 and 0.5 are a quarter
        // and a half of the day shown.
        const QRectF plot = chart->plotArea();
        return view->mapFromScene(
            chart->mapToScene(QPointF(plot.left() + plot.width() * fraction, plot.center().y())));
    };
    // Anywhere over the plot, not only on a line.
    QTest::mouseMove(view->viewport(), at(0.3));
    for (int i = 0; i < Day_Chart_Count; ++i) {
        int crosshairs = 0;
        for (auto* item : window.Charts()->Chart(static_cast<Day_Chart>(i))->scene()->items())
            if (dynamic_cast<QGraphicsLineItem*>(item) && item->zValue() == 100 &&
                item->isVisible())
                ++crosshairs;
        EXPECT_EQ(crosshairs, 1) << "chart " << i;
    }
    // A drag from a quarter to half of the plot width; with the whole day shown, that is 06:00 to
    // 12:00 on every chart.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at(0.25));
    QTest::mouseMove(view->viewport(), at(0.5));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at(0.5));
    const qint64 start = window.Charts()->Day_Start_Msecs();
    for (int i = 0; i < Day_Chart_Count; ++i) {
        auto* x = qobject_cast<QValueAxis*>(
            window.Charts()->Chart(static_cast<Day_Chart>(i))->axes(Qt::Horizontal).front());
        // A quarter of the day to half of it, to the minute.
        EXPECT_NEAR(static_cast<double>(static_cast<qint64>(x->min()) - start), 6 * 3600000.0,
                    5 * 60000.0)
            << "chart " << i;
        EXPECT_NEAR(static_cast<double>(static_cast<qint64>(x->max()) - start), 12 * 3600000.0,
                    5 * 60000.0)
            << "chart " << i;
    }
}

TEST(History_Window, HoverShowsEveryReadingOfTheNearestMinute) {
    Fixture_Logs logs;
    History_Window window(logs.dir.Path(), Day_Key{2013, 1, 4}, std::nullopt, std::nullopt);
    ASSERT_TRUE(window.Wait_For_First_Read());
    // 10:31:10 is nearest the lone 10:31:30; numbers as numbers, not the record's "09876".
    const QString text = window.Charts()->Readings_Near(10 * 3600 + 31 * 60 + 10);
    EXPECT_TRUE(text.startsWith("10:31:30 CST")) << text.toStdString();
    EXPECT_TRUE(text.contains("wind  9876 MW")) << text.toStdString();
    EXPECT_TRUE(text.contains("frequency  60.000 Hz")) << text.toStdString();
}

TEST(History_Window, TheReadingsStayWhileThePointerRests) {
    Fixture_Logs logs;
    History_Window window(logs.dir.Path(), Day_Key{2013, 1, 4}, std::nullopt, std::nullopt);
    ASSERT_TRUE(window.Wait_For_First_Read());
    window.resize(1280, 1024);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    QChartView* view = window.Charts()->View(Day_Chart::Frequency);
    QChart* chart = view->chart();
    // The centre of the frequency plot, mapped from chart to scene to view coordinates.
    const QPoint at = view->mapFromScene(chart->mapToScene(chart->plotArea().center()));
    QTest::mouseMove(view->viewport(), at);
    ASSERT_TRUE(
        testing::Qt_Wait_Until([] { return QToolTip::isVisible(); }, std::chrono::seconds(2)));
    // What Qt sends a widget when the pointer has rested on it a while: the chart's own answer
    // to it hid the readings a moment later.
    QHelpEvent rest(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &rest);
    // Long enough for a hide that follows the help event to take effect.
    QTest::qWait(600);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains("frequency")) << QToolTip::text().toStdString();
    // Hidden so that no tooltip carries into the next test, since QToolTip belongs to the whole
    // application.
    QToolTip::hideText();
}

TEST(History_Window, TheSideKeepsItsValuesInViewOnASmallScreen) {
    Fixture_Logs logs;
    History_Window window(logs.dir.Path(), Day_Key{2013, 1, 4}, std::nullopt, std::nullopt);
    ASSERT_TRUE(window.Wait_For_First_Read());
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    QTableWidget* events = window.Event_Table();
    int columns = 0;
    for (int c = 0; c < events->columnCount(); ++c)
        columns += events->columnWidth(c);
    EXPECT_LE(columns, events->viewport()->width()) << "every column, the \"at\" too";
    // Each summary value whole, on as many lines as it needs, once the side has settled.
    QTableWidget* summary = window.Summary_Table();
    auto needed = [&](int row) {
        // The box the value needs when wrapped at words within a little less than the column's
        // width.
        return summary->fontMetrics().boundingRect(QRect(0, 0, summary->columnWidth(1) - 6, 1000),
                                                   Qt::TextWordWrap, summary->item(row, 1)->text());
    };
    auto all_whole = [&] {
        for (int row = 0; row < summary->rowCount(); ++row)
            if (needed(row).width() > summary->columnWidth(1) ||
                needed(row).height() > summary->rowHeight(row))
                return false;
        return true;
    };
    // Its result is not asserted: the loop below reports every row that is still too small, by its
    // text.
    testing::Qt_Wait_Until(all_whole, std::chrono::seconds(2));
    for (int row = 0; row < summary->rowCount(); ++row) {
        const QString text = summary->item(row, 1)->text();
        EXPECT_LE(needed(row).width(), summary->columnWidth(1)) << text.toStdString();
        EXPECT_LE(needed(row).height(), summary->rowHeight(row)) << text.toStdString();
    }
    // Column 1 ends inside the viewport, so no value is cut off at the right.
    EXPECT_LE(summary->columnViewportPosition(1) + summary->columnWidth(1),
              summary->viewport()->width());
    EXPECT_LE(window.Day_List()->width(), 130) << "the list as narrow as a date";
}

TEST(History_Window, ArrowsMoveBetweenDays) {
    Fixture_Logs logs;
    History_Window window(logs.dir.Path(), std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(window.Wait_For_First_Read());
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Left goes back to the older day, listed below; at the oldest day it does nothing.
    QTest::keyClick(&window, Qt::Key_Left);
    EXPECT_EQ(window.Shown_Day(), (Day_Key{2013, 1, 4}));
    QTest::keyClick(&window, Qt::Key_Left);
    EXPECT_EQ(window.Shown_Day(), (Day_Key{2013, 1, 4})) << "the first day stays";
    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_EQ(window.Shown_Day(), (Day_Key{2013, 1, 5}));
}

TEST(History_Window, TheStatusSaysWhatTheDirectoryHoldsByItsFullPath) {
    const struct {
        std::optional<std::string> Running_Log; // none: no file at all
        const char* Status;                     // after the directory's full path
    } cases[] = {
        {std::nullopt, ": the monitor (Tazel_Morvish_1) writes them in the folder it runs in. "
                       "Open that folder instead."},
        {"Begin 2013,5\r\n", ": the monitor writes its first about a minute after it starts."},
        {Rec("01,05", 0, 0), ": 1 day, 1 record"},
        {Rec("01,05", 0, 0) + Rec("01,05", 0, 1), ": 1 day, 2 records"},
    };
    // With no running log the status opens with "No monitor logs in "; a running log with only its
    // first line gives the note about the first record; with records, the counts of days and
    // records.
    for (const auto& c : cases) {
        Temp_Dir dir;
        if (c.Running_Log)
            dir.Write("Tazel_System_Conditions_Output.txt", *c.Running_Log);
        // canonical resolves "." and any symbolic links in the temporary path, the form the title
        // and status are expected to end with.
        const auto full = QString::fromStdString(std::filesystem::canonical(dir.Path()).string());
        // Opened as the monitor opens it, from inside the directory.
        const auto before = std::filesystem::current_path();
        // The window is given "." and has to turn it into the full path itself.
        std::filesystem::current_path(dir.Path());
        History_Window window(".", std::nullopt, std::nullopt, std::nullopt);
        ASSERT_TRUE(window.Wait_For_First_Read());
        // Put back only after the first read, which reads the directory given as ".".
        std::filesystem::current_path(before);
        EXPECT_TRUE(window.windowTitle().endsWith(full)) << window.windowTitle().toStdString();
        // startsWith("") holds whenever there is a running log, so only the empty directory's
        // status is checked for its opening words.
        EXPECT_TRUE(window.Status()->text().startsWith(c.Running_Log ? "" : "No monitor logs in "))
            << window.Status()->text().toStdString();
        EXPECT_TRUE(window.Status()->text().endsWith(full + c.Status))
            << window.Status()->text().toStdString();
    }
}

TEST(History_Window, TodayOnlyWhileTheMonitorStillWritesItsLog) {
    Fixture_Logs logs;
    const auto running = logs.dir / "Tazel_System_Conditions_Output.txt";
    // The false case first: the file's time is moved back four years and never put back, so the
    // order matters.
    for (const bool written_long_ago : {false, true}) {
        if (written_long_ago)
            std::filesystem::last_write_time(running,
                                             std::filesystem::file_time_type::clock::now() -
                                                 std::chrono::hours(24 * 365 * 4));
        History_Window window(logs.dir.Path(), std::nullopt, std::nullopt, std::nullopt);
        ASSERT_TRUE(window.Wait_For_First_Read());
        const QStringList expected = written_long_ago
                                         ? QStringList{"2013-01-05", "2013-01-04"}
                                         : QStringList{"2013-01-05  (today)", "2013-01-04"};
        EXPECT_EQ(Day_Texts(window.Day_List()), expected);
        // The title above the charts carries the same mark as the list.
        EXPECT_EQ(window.findChild<QLabel*>("Day_Title")->text(),
                  written_long_ago ? "2013-01-05" : "2013-01-05  (today)");
    }
}

TEST(History_Window, FollowsTheRunningLogWhileTodayIsShown) {
    Fixture_Logs logs;
    History_Window window(logs.dir.Path(), std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(window.Wait_For_First_Read());
    // Counts the frequency points across every piece the gaps split the line into.
    auto points = [&] {
        int count = 0;
        for (auto* line : Lines_Named(window.Charts()->Chart(Day_Chart::Frequency), "frequency"))
            count += static_cast<int>(line->count());
        return count;
    };
    // The running log's five records, 00:00 to 00:04.
    ASSERT_EQ(points(), 5);
    {
        std::ofstream out(logs.dir / "Tazel_System_Conditions_Output.txt",
                          std::ios::binary | std::ios::app);
        out << Rec("01,05", 0, 5);
    }
    // The window's own timer, not a call from here: the record shows within a second or two.
    ASSERT_TRUE(testing::Qt_Wait_Until([&] { return points() == 6; }, std::chrono::seconds(5)))
        << points() << " points";

    // The monitor's change of day: the window goes on to the new day.
    std::filesystem::rename(logs.dir / "Tazel_System_Conditions_Output.txt",
                            logs.dir / "TAZEL_MORVISH_LOG_2013_005_Jan_05_09876_6000.txt");
    logs.dir.Write("Tazel_System_Conditions_Output.txt", "Begin 2013,6\r\n" + Rec("01,06", 0, 0));
    // Called directly, so the check does not wait on the timer.
    window.Follow_Logs();
    EXPECT_EQ(window.Shown_Day(), (Day_Key{2013, 1, 6}));
    EXPECT_EQ(Day_Texts(window.Day_List()).front(), "2013-01-06  (today)");
}

TEST(History_Window, RangeViewHasARowAndABarPerDay) {
    Fixture_Logs logs;
    History_Window window(logs.dir.Path(), std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(window.Wait_For_First_Read());
    // Opened with no range, the view covers both days found.
    QTableWidget* table = window.Range()->Table();
    ASSERT_EQ(table->rowCount(), 2);
    // Oldest first here, unlike the day list.
    EXPECT_EQ(table->item(0, 0)->text(), "2013-01-04");
    EXPECT_EQ(table->item(0, 5)->text(), "4") << "minutes outside";
    const auto bars = Series_Of<QStackedBarSeries>(window.Range()->Bars()->chart());
    ASSERT_EQ(bars.size(), 1u);
    // 2013-01-04 has 58 of its 1440 minutes: its bar is the lighter one of a day recorded in
    // part.
    ASSERT_EQ(bars[0]->count(), 2);
    // Each set holds a value per day; for 2013-01-04, recorded in part, its 4 minutes are in the
    // second set and 0 in the first.
    QBarSet* whole = bars[0]->barSets()[0];
    QBarSet* part = bars[0]->barSets()[1];
    ASSERT_EQ(part->count(), 2);
    EXPECT_EQ(whole->at(0), 0.0);
    EXPECT_EQ(part->at(0), 4.0);
    EXPECT_NE(whole->color(), part->color());
    // Whole minutes on the axis.
    auto* minutes =
        qobject_cast<QValueAxis*>(window.Range()->Bars()->chart()->axes(Qt::Vertical).front());
    EXPECT_EQ(minutes->min(), 0.0);
    // A tick each minute, since minutes outside the band are whole numbers.
    EXPECT_EQ(minutes->tickInterval(), 1.0);
}

// The first and last day of ten years, one record each, in dated logs.
struct Ten_Years {
    Temp_Dir dir;
    Ten_Years() {
        // Written out in full because Rec always writes 2013.
        dir.Write("TAZEL_MORVISH_LOG_2004_001_Jan_01_09876_6000.txt",
                  "2004,001,01,01,00,00,30,CST,60.000,-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,"
                  "18\r\n");
        // The span found is 2004-01-01 to 2013-12-31.
        dir.Write("TAZEL_MORVISH_LOG_2013_365_Dec_31_09876_6000.txt", Rec("12,31", 0, 0));
    }
};

TEST(History_Window, ARangeOfYearsOpensOnTheLastAndBarsItByTheWeekOrMonthWithDates) {
    Ten_Years logs;
    const struct {
        std::optional<Day_Key> From;
        const char* Shown_From;
        int Bars;
        const char* Title;
        const char* Label; // the first date under the bars
    } cases[] = {
        // By default the last year: a bar a week, Monday to Sunday.
        {std::nullopt, "2013-01-01", 53, "Minutes outside the band, per week", "2013-01-01"},
        {Day_Key{2004, 1, 1}, "2004-01-01", 120, "Minutes outside the band, per month", "2004-01"},
        {Day_Key{2013, 12, 1}, "2013-12-01", 31, "Minutes outside the band, per day", "2013-12-01"},
    };
    // 53 weeks: 2013-01-01 is a Tuesday, so its Monday-to-Sunday week starts 2012-12-31, and
    // 2013-12-31, also a Tuesday, lies in the week from 2013-12-30, 52 weeks on. Ten years are 120
    // months, and December 2013 is 31 days.
    for (const auto& c : cases) {
        History_Window window(logs.dir.Path(), std::nullopt, c.From, std::nullopt);
        ASSERT_TRUE(window.Wait_For_First_Read());
        // The range tab is made current before the window is shown, so the bars are laid out at
        // the window's size.
        window.findChild<QTabWidget*>()->setCurrentWidget(window.Range());
        window.resize(1280, 1024);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
        // Found by its object name: the span's first day, as the date field shows it.
        EXPECT_EQ(window.findChild<QDateEdit*>("Range_From")->date().toString(Qt::ISODate),
                  c.Shown_From);
        EXPECT_EQ(window.Range()->Bar_Count(), c.Bars) << c.Shown_From;
        QChart* chart = window.Range()->Bars()->chart();
        EXPECT_EQ(chart->title(), c.Title);
        auto* x = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).front());
        ASSERT_TRUE(x);
        const QStringList labels = x->categoriesLabels();
        ASSERT_GE(labels.size(), 3) << c.Shown_From;
        EXPECT_LE(labels.size(), 16) << "dates where they fit";
        EXPECT_EQ(labels.front(), c.Label);
    }
}

TEST(History_Window, TheRangeFollowsNewDaysWhileItEndsToday) {
    Fixture_Logs logs;
    History_Window window(logs.dir.Path(), std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(window.Wait_For_First_Read());
    std::filesystem::rename(logs.dir / "Tazel_System_Conditions_Output.txt",
                            logs.dir / "TAZEL_MORVISH_LOG_2013_005_Jan_05_09876_6000.txt");
    logs.dir.Write("Tazel_System_Conditions_Output.txt", "Begin 2013,6\r\n" + Rec("01,06", 0, 0));
    // The range ended on the newest day, so following adds 2013-01-06 as its third row, oldest
    // first.
    window.Follow_Logs();
    EXPECT_EQ(window.Range()->Table()->rowCount(), 3);
    EXPECT_EQ(window.Range()->Table()->item(2, 0)->text(), "2013-01-06");
}

// The Statistics tab's figures are Stats_Of_History's for the span chosen, worked out on a thread
// of their own: nothing is shown when the request returns, the logs are not followed until it
// is done, a newer span supersedes an older one, and closing with one under way is safe.
TEST(History_Window, StatisticsAreTheSpansWorkedOutOffTheWindowsThread) {
    Fixture_Logs logs;
    // Held by a pointer so the window can be destroyed mid-test, the last time with a span still
    // being worked out.
    auto window =
        std::make_unique<History_Window>(logs.dir.Path(), std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(window->Wait_For_First_Read());
    Stats_View* stats = window->Statistics();
    // The count before the append, to tell whether Follow_Logs has read the new record.
    const auto count_before = window->Data().Store().Record_Count();
    // The expected figures from histories of their own: the window's follows the logs on its
    // timer meanwhile.
    const auto expected = [&] {
        History history(logs.dir.Path());
        history.Refresh();
        return Stats_Json(Stats_Of_History(history, Day_Key{2013, 1, 4}, Day_Key{2013, 1, 5}));
    };
    // Worked out before the 59.900 record is appended: the figures the window must show while it
    // has not yet followed the logs.
    const std::string before = expected();
    {
        std::ofstream out(logs.dir / "Tazel_System_Conditions_Output.txt",
                          std::ios::binary | std::ios::app);
        out << Rec("01,05", 0, 5, "59.900");
    }
    const Day_Key first{2013, 1, 4}, last{2013, 1, 5};
    // Two requests in a row; the second supersedes the first, so only 2013-01-04 to 01-05 is ever
    // shown.
    stats->Show_Span(first, first);
    stats->Show_Span(first, last); // supersedes the first span before it is shown
    EXPECT_TRUE(stats->Busy());
    EXPECT_EQ(stats->Shown(), nullptr) << "worked out on the window's thread";
    // Not followed while the span is being worked out, since the worker thread reads the history.
    window->Follow_Logs();
    EXPECT_EQ(window->Data().Store().Record_Count(), count_before)
        << "the history gained records while another thread read it";
    ASSERT_TRUE(testing::Qt_Wait_Until([&] { return !stats->Busy(); }, std::chrono::seconds(10)));
    ASSERT_NE(stats->Shown(), nullptr);
    EXPECT_EQ(Stats_Json(*stats->Shown()), before);
    EXPECT_EQ(stats->Summary()->item(0, 1)->text(), "63"); // 58 minutes and 5
    // Row 3 is the mean of all values, to three decimals.
    EXPECT_EQ(stats->Summary()->item(3, 1)->text(),
              QString::number(*stats->Shown()->Values.All.Mean(), 'f', 3));
    ASSERT_EQ(stats->Months()->rowCount(), 1);
    EXPECT_EQ(stats->Months()->item(0, 0)->text(), "2013-01");
    EXPECT_EQ(stats->Months()->item(0, 6)->text(), "1"); // the low event's of 10:10 to 10:12

    // Followed again once done; the new record is in the next span worked out.
    window->Follow_Logs();
    EXPECT_EQ(window->Data().Store().Record_Count(), count_before + 1);
    // Works out the shown span again, now over a history that holds the 00:05 record.
    stats->Refresh();
    ASSERT_TRUE(testing::Qt_Wait_Until([&] { return !stats->Busy(); }, std::chrono::seconds(10)));
    // expected() runs again after the append, so it counts the 59.900 record too; the 63 from
    // before and that record make 64.
    EXPECT_EQ(Stats_Json(*stats->Shown()), expected());
    EXPECT_EQ(stats->Summary()->item(0, 1)->text(), "64");

    // Opened on the tab, it works out the last 30 days found by itself.
    window.reset();
    window =
        std::make_unique<History_Window>(logs.dir.Path(), std::nullopt, std::nullopt, std::nullopt);
    // Asked for while the first read is still under way; the figures come once it is done.
    window->Open_Statistics();
    window->show();
    ASSERT_TRUE(
        testing::Qt_Wait_Until([&] { return !window->Reading() && window->Statistics()->Shown(); },
                               std::chrono::seconds(10)));
    ASSERT_TRUE(testing::Qt_Wait_Until([&] { return !window->Statistics()->Busy(); },
                                       std::chrono::seconds(10)));
    // The last 30 days found are both of the fixture's days, 2013-01-04 and 01-05.
    EXPECT_EQ(window->Statistics()->Shown()->From, first);
    EXPECT_EQ(window->Statistics()->Shown()->To, last);
    // Closed with a span under way.
    window->Statistics()->Show_Span(first, last);
    window.reset();
}

} // namespace
} // namespace tazel

int main(int argc, char** argv) {
    // The charts show the records' own clocks; the machine's zone must not move them.
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // Test discovery runs this program at build time, where there may be no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built before any widget; the platform variable above has to be set before this point,
    // because the platform is chosen here.
    QApplication app(argc, argv);
    // The window keeps its size and place: not in the user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    // Runs after QApplication, which has already taken Qt's own options out of argv.
    return RUN_ALL_TESTS();
}
