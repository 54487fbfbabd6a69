#include "chart_scale.h"

#include <algorithm>
#include <cmath>

namespace tazel {

namespace {

int Decimals_Of(double step) {
    // A step of 0.05 needs two decimals, 0.1 one, 5 none; the small margin absorbs the
    // binary fraction of a decimal step.
    return std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
}

} // namespace

Value_Scale Nice_Scale(double low, double high, int most_ticks, double finest) {
    if (low > high)
        std::swap(low, high);
    most_ticks = std::max(most_ticks, 3);
    if (!std::isfinite(low) || !std::isfinite(high) || !(finest > 0))
        return {};
    if (high - low < finest / 2) {
        low -= finest;
        high += finest;
    }
    // Steps from `finest` upwards, on 1, 2 and 5 of each power of ten: the first whose ticks fit.
    const double power = std::pow(10.0, std::floor(std::log10(finest) + 1e-9));
    for (double decade = power;; decade *= 10) {
        for (const double multiple : {1.0, 2.0, 5.0}) {
            const double step = decade * multiple;
            if (step < finest * (1 - 1e-9))
                continue;
            // A hair's tolerance, so that 59.95 / 0.01 counts as 5995 and not 5994.9999.
            const double first = std::floor(low / step + 1e-6);
            const double last = std::ceil(high / step - 1e-6);
            if (last - first + 1 <= most_ticks) {
                Value_Scale scale;
                scale.Step = step;
                scale.Decimals = Decimals_Of(step);
                scale.Min = first * step;
                // Three ticks at least, so that every axis shows its scale.
                scale.Max = std::max(last, first + 2) * step;
                return scale;
            }
        }
    }
}

int Time_Step_Seconds(int span_seconds, int most_labels) {
    static constexpr int Steps[] = {60,   120,   300,   600,   900,   1800,  3600,
                                    7200, 10800, 14400, 21600, 28800, 43200, 86400};
    most_labels = std::max(most_labels, 2);
    for (const int step : Steps)
        if (span_seconds / step + 1 <= most_labels)
            return step;
    return Steps[std::size(Steps) - 1];
}

Day_Span Event_Span_On(const Excursion_Event& event, Day_Key day) {
    auto seconds = [](const Record_Time& t) { return t.Hour * 3600 + t.Minute * 60; };
    Day_Span span;
    span.First_Second = event.First_Day() < day ? 0 : seconds(event.First);
    span.Last_Second = event.Last_Day() > day ? 86400 : seconds(event.Last) + 60;
    return span;
}

std::optional<std::pair<float, float>> Range_In_View(std::span<const std::int32_t> seconds,
                                                     std::span<const float> values, int first,
                                                     int last) {
    // A scan, not a search: the hour repeated at the end of summer time puts the seconds out of
    // order, and a day is only 1440 points.
    std::optional<std::pair<float, float>> range;
    for (size_t i = 0; i < seconds.size() && i < values.size(); ++i) {
        if (seconds[i] < first || seconds[i] > last)
            continue;
        if (!range)
            range = std::pair{values[i], values[i]};
        range->first = std::min(range->first, values[i]);
        range->second = std::max(range->second, values[i]);
    }
    return range;
}

} // namespace tazel
