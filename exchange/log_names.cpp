/*
 * Builds a dated log's file name from the prefix, the zero-padded date numbers, the month name and
 * the two tags.
 */
#include "log_names.h"

#include <cstdlib>

namespace tazel {

namespace {

std::string Zero_Padded(int value, std::size_t digits) {
    // The sign is padded separately, so -5 at 4 digits gives "0005" and then "-0005". Widening to
    // long long keeps std::abs of the lowest int from overflowing.
    std::string magnitude = std::to_string(std::abs(static_cast<long long>(value)));
    if (magnitude.size() < digits)
        magnitude.insert(0, digits - magnitude.size(), '0');
    return value < 0 ? "-" + magnitude : magnitude;
}

} // namespace

std::string Dated_Log_Name(int year, int day_of_year, std::string_view month_name, int day_of_month,
                           std::string_view max_wind_tag, std::string_view min_freq_tag) {
    std::string name(Dated_Log_Prefix);
    name += '_' + Zero_Padded(year, 4) + '_' + Zero_Padded(day_of_year, 3) + '_';
    name += month_name;
    name += '_' + Zero_Padded(day_of_month, 2) + '_';
    name += max_wind_tag;
    name += '_';
    name += min_freq_tag;
    name += ".txt";
    return name;
}

} // namespace tazel
