// The statistics of a chosen span of days: the distribution of the deviation from 60 Hz, the
// profile around the hour, the hour-boundary steps, a heatmap of days by hours, the sustained
// excursions, the data's quality and the months, the same figures as --stats-json and the web
// view's /stats. They are worked out on a thread of their own, the window live meanwhile.
#pragma once

#include "history.h"
#include "span_stats.h"

#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

class QChartView;
class QDateEdit;
class QGridLayout;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

namespace tazel {

class Stats_Heatmap;

class Stats_View : public QWidget {
public:
    // `history` gives the window's history as it is now; it is asked on the window's thread.
    explicit Stats_View(std::function<std::shared_ptr<const History>()> history,
                        QWidget* parent = nullptr);
    ~Stats_View() override;

    // The span it opens on, where the window was given one: an open end is the first or last
    // day found. Without either, the last 30 days found.
    void Set_First_Span(std::optional<Day_Key> from, std::optional<Day_Key> to) {
        first_from_ = from;
        first_to_ = to;
    }
    // The span to work out, chosen in the boxes too; a request still working is given up.
    void Show_Span(Day_Key from, Day_Key to);
    // The span in the boxes, worked out again with what the history holds now.
    void Refresh();
    // A span is being worked out: the history must not gain records meanwhile, so the window
    // leaves its follow of the logs until it is done.
    bool Busy() const { return running_ > 0; }
    // The figures shown; nothing before the first span is done.
    const Span_Stats* Shown() const { return shown_.get(); }

    QTableWidget* Summary() const { return summary_; }
    QTableWidget* Months() const { return months_; }
    QChartView* Histogram() const { return histogram_; }
    QChartView* Hour_Profile() const { return hour_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Start(Day_Key from, Day_Key to);
    void Done(std::uint64_t request, std::shared_ptr<const Span_Stats> stats,
              std::weak_ptr<const History> of);
    void Fill();
    void Lay_Out(int columns);
    // While shown: works the span out again once the window holds another history (the first
    // look, then every log read).
    void Check_History();

    std::function<std::shared_ptr<const History>()> history_;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QPushButton* show_ = nullptr;
    QLabel* status_ = nullptr;
    QTableWidget* summary_ = nullptr;
    QTableWidget* percentiles_ = nullptr;
    QChartView* histogram_ = nullptr;
    QChartView* hour_ = nullptr;
    QTableWidget* steps_ = nullptr;
    Stats_Heatmap* heatmap_ = nullptr;
    QTableWidget* sustained_ = nullptr;
    QTableWidget* gaps_ = nullptr;
    QTableWidget* stuck_ = nullptr;
    QTableWidget* spikes_ = nullptr;
    QTableWidget* months_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<std::pair<QLabel*, QWidget*>> sections_; // a heading (or none) and its figure
    int columns_ = 0;

    std::shared_ptr<const Span_Stats> shown_;
    std::weak_ptr<const History> shown_of_; // the history the shown span was worked out from
    std::optional<Day_Key> first_from_, first_to_;
    QTimer* check_ = nullptr;
    bool chosen_ = false; // a span was asked for, or the first one chosen
    int running_ = 0;     // workers not yet handed back, superseded ones too
    // Each request's number; a worker that sees a newer one stops and hands nothing back.
    std::shared_ptr<std::atomic<std::uint64_t>> latest_ =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    std::vector<std::thread> workers_;
};

// Where the statistics open over the days from `first` to `last`: the last 30 of them.
Day_Key Default_Stats_From(Day_Key first, Day_Key last);

} // namespace tazel
