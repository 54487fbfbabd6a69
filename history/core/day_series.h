// A day's readings as the charts draw them: points in time order, in stretches of minutes with
// none missing between them, so that a gap in the record shows as a gap and not as a line
// drawn across it.
#pragma once

#include "day_records.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tazel {

struct Day_Series {
    // Each point's place on the page's clock: seconds from the day's midnight.
    std::vector<std::int32_t> Seconds;
    std::array<std::vector<float>, Stored_Readings.size()> Values; // as Stored_Readings
    // Where each stretch begins, as an index into the points; the last runs to the end.
    std::vector<size_t> Stretch_Starts;

    // Of a stored reading's field.
    const std::vector<float>& Of(Record_Field field) const {
        return Values.at(Stored_Index(field));
    }
};

// The point at index i is the day's record at index i.
Day_Series Make_Day_Series(const Day_Records& day);

} // namespace tazel
