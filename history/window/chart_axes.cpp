/*
 * Fits the axes of a Qt chart to the room they have. Time labels are placed at multiples of a step
 * from Time_Step_Seconds, sized so labels sit at least Time_Label_Room pixels apart. Value axes
 * take their range, tick step and decimals from Nice_Scale.
 */
#include "chart_axes.h"

#include <QCategoryAxis>
#include <QTime>
#include <QValueAxis>
#include <cmath>

namespace tazel {

void Fit_Time_Axis(QCategoryAxis* axis, qint64 day_start_msecs, int first_second, int last_second,
                   qreal width) {
    // The span is never taken as under a minute, so a tiny zoom still gets a sensible step.
    const int span = std::max(60, last_second - first_second);
    // The number of labels that fit is width over 48, so a 480-pixel plot allows 10.
    const int step = Time_Step_Seconds(span, static_cast<int>(width / Time_Label_Room));
    const auto from = static_cast<qreal>(day_start_msecs + first_second * qint64{1000});
    const auto to = static_cast<qreal>(day_start_msecs + last_second * qint64{1000});
    QList<std::pair<QString, qreal>> labels;
    // The first round time at or after the span's start; 24:00 is the next day's 00:00.
    for (int at = (first_second + step - 1) / step * step; at <= last_second; at += step)
        labels.append(
            {at >= 86400 ? QStringLiteral("24:00") : QTime(0, 0).addSecs(at).toString("HH:mm"),
             static_cast<qreal>(day_start_msecs + at * qint64{1000})});
    // Unchanged labels are left alone: setting them lays the chart out again, and that would
    // ask for another fit.
    QStringList names;
    for (const auto& label : labels)
        names << label.first;
    if (names == axis->categoriesLabels() && axis->min() == from && axis->max() == to)
        return;
    // Old labels are removed by name before the new ones are appended.
    for (const QString& old : axis->categoriesLabels())
        axis->remove(old);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(from, to);
    axis->setStartValue(from);
    for (const auto& [name, at] : labels)
        axis->append(name, at);
}

void Fit_Value_Axis(QValueAxis* axis, double low, double high, double finest, qreal height) {
    const Value_Scale scale =
        Nice_Scale(low, high, std::max(3, static_cast<int>(height / Value_Label_Room)), finest);
    axis->setTickType(QValueAxis::TicksDynamic);
    // Dynamic ticks anchored at zero fall on multiples of the step, not on the range's start.
    axis->setTickAnchor(0);
    axis->setTickInterval(scale.Step);
    // Two decimals give the format "%.2f".
    axis->setLabelFormat(QString("%.%1f").arg(scale.Decimals));
    axis->setRange(scale.Min, scale.Max);
}

} // namespace tazel
