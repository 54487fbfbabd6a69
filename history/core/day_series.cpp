#include "day_series.h"

namespace tazel {

Day_Series Make_Day_Series(const Day_Records& day) {
    Day_Series series;
    const auto& records = day.Records;
    series.Seconds.reserve(records.size());
    for (auto& values : series.Values)
        values.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const Stored_Record& r = records[i];
        // The minute on one scale for every zone: 01:59 CDT runs on to 01:00 CST.
        if (i == 0 || r.Minute != records[i - 1].Minute + 1)
            series.Stretch_Starts.push_back(i);
        series.Seconds.push_back(r.Hour * 3600 + r.Clock_Minute * 60 + r.Second);
        for (size_t i = 0; i < Stored_Readings.size(); ++i)
            series.Values[i].push_back(r.*Stored_Readings[i].Number);
    }
    return series;
}

} // namespace tazel
