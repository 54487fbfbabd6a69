// The time of a record: the page's own clock and the zone text written beside it. The page
// names its zone by abbreviation; for the ones it uses the instant is known too, and for any
// other text only the local time is.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tazel {

struct Record_Time {
    std::int16_t Year = 0;
    std::uint8_t Month = 0; // 1 to 12
    std::uint8_t Day = 0;   // of the month
    std::uint8_t Hour = 0;
    std::uint8_t Minute = 0;
    std::uint8_t Second = 0;
    std::string Zone; // as the record wrote it, possibly empty

    bool operator==(const Record_Time&) const = default;
};

// Minutes east of UTC for EST, EDT, CST, CDT, MST, MDT, PST, PDT, UTC and GMT, written exactly
// so; nothing for any other text.
std::optional<int> Zone_Offset_Minutes(std::string_view zone);

// Whether year, month and day name a day of the (proleptic Gregorian) calendar, years 1 to 9999:
// the years an ISO 8601 time writes in four digits.
bool Is_Calendar_Date(int year, int month, int day);

// Days from 1970-01-01 to the given calendar date.
std::int64_t Days_From_Civil(int year, int month, int day);

// The record's minute on one scale for every record: minutes since 1970-01-01 00:00 UTC of the
// instant when the zone is known; for an unknown zone the local time is counted as if it were
// UTC. Two records of one zone a minute apart are one apart here, across midnight and across a
// change between daylight and standard time (01:59 CDT and 01:00 CST are one minute apart).
std::int64_t Minute_Key(const Record_Time& time);

// ISO 8601 with the offset where the zone has one: "2013-01-04T14:05:30-06:00"; with an unknown
// zone the local time alone: "2013-01-04T14:05:30". The one writer of a record's time, for the
// exports and everything else that publishes one.
std::string Iso_8601_Time(const Record_Time& time);
void Append_Iso_8601_Time(std::string& out, const Record_Time& time);

// "14:05", the clock as the monitor shows the time of an extreme.
std::string Clock_Text(const Record_Time& time);

// A day is the page's calendar day: the record's year, month and day of month, whatever its
// zone.
struct Day_Key {
    std::int16_t Year = 0;
    std::uint8_t Month = 0;
    std::uint8_t Day = 0;

    auto operator<=>(const Day_Key&) const = default;
};

inline Day_Key Day_Of(const Record_Time& time) {
    return {time.Year, time.Month, time.Day};
}

// The day `days_since_1970` days after 1970-01-01: the inverse of Days_From_Civil.
Day_Key Day_From_Days(std::int64_t days_since_1970);
// 0 for a Monday to 6 for a Sunday, as ISO 8601 counts the week.
int Weekday_Of(Day_Key day);
// "2013-01-04".
std::string Day_Text(Day_Key day);
// Reads "YYYY-MM-DD"; nothing when the text is not exactly that or not a calendar date.
std::optional<Day_Key> Read_Day_Text(std::string_view text);

} // namespace tazel
