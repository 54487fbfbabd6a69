// The day's five charts against the page's clock, one above the other: frequency with the
// band and the day's excursion events, time error, demand and capacity, wind and wind share,
// and net DC. Hovering over a line shows the reading and its time.
#pragma once

#include "day_series.h"
#include "history.h"

#include <QWidget>
#include <array>
#include <optional>

class QChart;
class QChartView;
class QXYSeries;

namespace tazel {

enum class Day_Chart { Frequency, Time_Error, Demand, Wind, DC_Net };
inline constexpr int Day_Chart_Count = 5;

class Day_Charts : public QWidget {
public:
    explicit Day_Charts(QWidget* parent = nullptr);

    // Draws `day` whole. A day without records leaves the charts empty.
    void Show_Day(const History& history, Day_Key day);
    // The span of every chart, in seconds of the page's clock from the day's midnight.
    void Zoom_To(int first_second, int last_second);
    void Whole_Day();

    QChart* Chart(Day_Chart which) const;
    // The milliseconds of the day's midnight on the charts' time axis.
    qint64 Day_Start_Msecs() const { return day_start_msecs_; }

private:
    void Add_Quantity(QChart* chart, Chart_Quantity quantity, const QString& name,
                      const QColor& colour, bool right_axis);
    void Show_Hover(Chart_Quantity quantity, const QPointF& point, bool state);

    std::array<QChartView*, Day_Chart_Count> views_{};
    Day_Series series_;
    const Record_Store* store_ = nullptr;
    const Day_Records* day_ = nullptr;
    qint64 day_start_msecs_ = 0;
};

} // namespace tazel
