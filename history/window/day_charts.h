// The day's five charts against the page's clock, one above the other: frequency with the
// band and the day's excursion events, time error, demand and capacity, wind and wind share,
// and net DC. Frequency gets the most height. Each chart's key sits above it and wraps rather
// than being cut. Dragging across a chart, or Zoom_To, shows that span on every chart with
// each value axis fitted to what is in view; the pointer anywhere over a chart shows the
// nearest minute's readings, with a line across all five.
#pragma once

#include "day_series.h"
#include "history.h"

#include <QWidget>
#include <array>
#include <optional>
#include <span>

class QChart;
class QChartView;
class QGraphicsLineItem;
class QLabel;
class QRubberBand;

namespace tazel {

enum class Day_Chart { Frequency, Time_Error, Demand, Wind, DC_Net };
inline constexpr int Day_Chart_Count = 5;

class Day_Charts : public QWidget {
public:
    explicit Day_Charts(QWidget* parent = nullptr);

    // Draws `day` whole. A day without records leaves the charts empty.
    void Show_Day(const History& history, Day_Key day);
    // The same from the day's records as read elsewhere (a one-shot stream of the logs), with
    // the events that show on it. `zones` must outlast the charts' showing of the day.
    void Show_Day(std::shared_ptr<const Day_Records> records, const Zone_Table& zones,
                  std::span<const Excursion_Event> events, Day_Key day);
    // The span of every chart, in seconds of the page's clock from the day's midnight.
    void Zoom_To(int first_second, int last_second);
    void Whole_Day();

    QChart* Chart(Day_Chart which) const;
    QChartView* View(Day_Chart which) const { return views_[static_cast<size_t>(which)]; }
    QLabel* Legend(Day_Chart which) const { return legends_[static_cast<size_t>(which)]; }
    // The milliseconds of the day's midnight on the charts' time axis.
    qint64 Day_Start_Msecs() const { return day_start_msecs_; }
    // The readings of the minute nearest `second` on the day shown, as the hover shows them;
    // empty without records.
    QString Readings_Near(double second) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Clear();
    void Add_Axes();
    void Add_Band_And_Events(std::span<const Excursion_Event> events, Day_Key day);
    void Add_Lines();
    void Fit_Axes();
    void Fit_Axes_Of(Day_Chart which);
    void Show_Crosshair(QChartView* view, const QPoint& at);
    void Hide_Crosshair();
    std::optional<double> Second_At(QChartView* view, const QPoint& at) const;

    std::array<QChartView*, Day_Chart_Count> views_{};
    std::array<QLabel*, Day_Chart_Count> legends_{};
    std::array<QGraphicsLineItem*, Day_Chart_Count> crosshairs_{};
    Day_Series series_;
    const Zone_Table* zones_ = nullptr;
    std::shared_ptr<const Day_Records> day_;
    qint64 day_start_msecs_ = 0;
    int first_second_ = 0, last_second_ = 86400; // the span in view
    bool fitting_ = false;
    QRubberBand* rubber_band_ = nullptr;
    std::optional<QPoint> drag_from_;
    QChartView* drag_view_ = nullptr;
};

} // namespace tazel
