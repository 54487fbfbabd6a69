// Tazel_Morvish_History's window: the days found, newest first; for the chosen day its charts,
// its excursion events (choosing one zooms the charts to it) and its summary; a range view of
// many days. While the monitor's current day is shown it follows the running log.
#pragma once

#include "history.h"
#include "history_reader.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;

namespace tazel {

class Day_Charts;
class Range_View;
class Stats_View;

class History_Window : public QWidget, private History_Reader::User {
public:
    // Reads the directory on a thread of its own, the window live meanwhile; a directory that
    // cannot be read is said in the status line.
    History_Window(std::filesystem::path dir, std::optional<Day_Key> first_day,
                   std::optional<Day_Key> range_from, std::optional<Day_Key> range_to,
                   QWidget* parent = nullptr);
    ~History_Window() override;

    // Until the first read is done the window shows at most the newest days, read first, and
    // neither follows the logs nor moves between days.
    bool Reading() const { return reading_; }
    // Runs the window's events until the first read is done; false when `timeout_ms` ran out.
    bool Wait_For_First_Read(int timeout_ms = 30000);

    const History& Data() const { return *history_; }
    std::optional<Day_Key> Shown_Day() const { return shown_; }
    void Show_Day(Day_Key day);
    // One step of following the logs: reads what they gained and shows it.
    void Follow_Logs();
    // Moves to the day before (-1) or after (+1) the one shown, among the days found.
    void Move_Day(int step);
    // Every chart back to the whole day, no event chosen: Esc and the "Whole day" button.
    void Whole_Day();

    QListWidget* Day_List() const { return day_list_; }
    Day_Charts* Charts() const { return charts_; }
    QTableWidget* Event_Table() const { return event_table_; }
    QTableWidget* Summary_Table() const { return summary_table_; }
    Range_View* Range() const { return range_; }
    Stats_View* Statistics() const { return stats_; }
    // Turns to the Statistics tab: of the span given on the command line, if one was.
    void Open_Statistics();
    QLabel* Status() const { return status_; }

    static constexpr int Follow_Interval_Ms = 1000;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Build_Controls();
    // The reader's stages, told on its thread and handed to the window's.
    void First_Look(std::shared_ptr<const History> look) override;
    void Whole_Read(const Refresh_Result& result, const std::string& error) override;
    // The newest logs read: their newest day (or the day asked for if they hold it whole) is
    // shown while the rest are read.
    void First_Look_Done(std::shared_ptr<const History> look);
    void First_Read_Done(const Refresh_Result& first, const std::string& error);
    // Fits the window to the screen it opens on, or puts it back where it was last closed.
    void Place_Window();
    void Connect_Handlers();
    void Fill_Day_List();
    void Fill_Events();
    void Fill_Summary();
    void Event_Chosen();
    void Show_Status(const Refresh_Result& result);

    // Reads on a thread of its own until the whole read is handed over, then on the window's
    // to follow the logs.
    History_Reader reader_;
    // What is shown: empty, then the newest logs, then every log. Touched only on the window's
    // thread; the reader hands each over when it is done with it.
    std::shared_ptr<const History> history_;
    std::optional<Day_Key> first_day_; // asked for on the command line
    std::optional<Day_Key> shown_;
    std::optional<Day_Key> range_from_, range_to_;

    QListWidget* day_list_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    Day_Charts* charts_ = nullptr;
    QLabel* day_title_ = nullptr;
    QPushButton* whole_day_ = nullptr;
    QTableWidget* event_table_ = nullptr;
    QTableWidget* summary_table_ = nullptr;
    Range_View* range_ = nullptr;
    Stats_View* stats_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer* follow_timer_ = nullptr;
    bool reading_ = true;
    std::thread reading_thread_;
};

} // namespace tazel
