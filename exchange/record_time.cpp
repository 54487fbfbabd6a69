/*
 * Turns a record's civil date, clock and zone text into counts and text. It gives minutes since
 * 1970-01-01 UTC for ordering, ISO 8601 timestamps, day keys and weekdays. Days_From_Civil and
 * Day_From_Days are inverse day counts over the proleptic Gregorian calendar, with 1970-01-01 as
 * day 0. Minute_Key adds the clock to the first and subtracts an offset from the zone table. A
 * zone not in the table counts as offset 0 for minute keys and gets no offset in ISO text.
 */
#include "record_time.h"

#include <array>

namespace tazel {

namespace {

struct Zone_Offset {
    std::string_view Zone;
    int Minutes;
};

// Only three-letter abbreviations are held. Any other zone text, such as "Central Daylight Time",
// finds no offset.
constexpr std::array<Zone_Offset, 10> Zone_Offsets = {{
    {"CST", -360},
    {"CDT", -300},
    {"EST", -300},
    {"EDT", -240},
    {"MST", -420},
    {"MDT", -360},
    {"PST", -480},
    {"PDT", -420},
    {"UTC", 0},
    {"GMT", 0},
}};

bool Is_Leap_Year(int year) {
    // Gregorian rule: 2012 and 2000 are leap years, 1900 and 2013 are not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Writes the low `width` digits of a non-negative value, padded with zeros: 5 at width 2 gives
// "05", 2013 at width 2 gives "13". Width must not pass the eight-byte buffer.
void Append_Digits(std::string& out, int value, int width) {
    char digits[8];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(digits, static_cast<size_t>(width));
}

bool Read_Digits(std::string_view text, int& value) {
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    // Only ASCII digits, with no sign; empty text fails even though value is left at 0.
    return !text.empty();
}

} // namespace

std::optional<int> Zone_Offset_Minutes(std::string_view zone) {
    // Any text that is not three characters long is unknown without scanning the table.
    if (zone.size() != 3)
        return std::nullopt;
    for (const auto& z : Zone_Offsets)
        if (z.Zone == zone)
            return z.Minutes;
    return std::nullopt;
}

bool Is_Calendar_Date(int year, int month, int day) {
    static constexpr int Days_In_Month[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Years are held to four digits, the width the day and ISO text write them in.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    // February gains its 29th day only in a leap year, so 2013-02-29 fails and 2012-02-29 holds.
    const int last = Days_In_Month[month - 1] + (month == 2 && Is_Leap_Year(year) ? 1 : 0);
    return day <= last;
}

// The days-from-civil count of the proleptic Gregorian calendar, in eras of 400 years.
std::int64_t Days_From_Civil(int year, int month, int day) {
    // January and February count as months 10 and 11 of the year before, so the leap day falls
    // last in the counted year.
    const int y = year - (month <= 2 ? 1 : 0);
    // Floor division for negative years: -1 gives era -1, not 0.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int year_of_era = y - era * 400;
    // (153*m+2)/5 gives each month's first day counted from March 1: March 0, April 31, and
    // January 306.
    const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // The subtraction puts 1970-01-01 at 0: year 1969 reckoned from March, era 4, 135080 days into
    // its era, and 4*146097+135080 is 719468.
    return std::int64_t{era} * 146097 + day_of_era - 719468;
}

std::int64_t Minute_Key(const Record_Time& time) {
    const std::int64_t local =
        Days_From_Civil(time.Year, time.Month, time.Day) * 1440 + time.Hour * 60 + time.Minute;
    // Subtracting the offset turns local time into UTC: 14:05 CST, offset -360, becomes 20:05.
    return local - Zone_Offset_Minutes(time.Zone).value_or(0);
}

void Append_Iso_8601_Time(std::string& out, const Record_Time& time) {
    Append_Digits(out, time.Year, 4);
    out += '-';
    Append_Digits(out, time.Month, 2);
    out += '-';
    Append_Digits(out, time.Day, 2);
    out += 'T';
    Append_Digits(out, time.Hour, 2);
    out += ':';
    Append_Digits(out, time.Minute, 2);
    out += ':';
    Append_Digits(out, time.Second, 2);
    // For instance 2013-01-04T14:05:30-06:00 for CST; an unknown zone ends at the seconds.
    if (const auto offset = Zone_Offset_Minutes(time.Zone)) {
        out += *offset < 0 ? '-' : '+';
        const int minutes = *offset < 0 ? -*offset : *offset;
        Append_Digits(out, minutes / 60, 2);
        out += ':';
        Append_Digits(out, minutes % 60, 2);
    }
}

std::string Iso_8601_Time(const Record_Time& time) {
    std::string text;
    // 25 is the longest result: 19 for date and time, plus 6 for "+hh:mm".
    text.reserve(25);
    Append_Iso_8601_Time(text, time);
    return text;
}

std::string Clock_Text(const Record_Time& time) {
    std::string text;
    Append_Digits(text, time.Hour, 2);
    text += ':';
    Append_Digits(text, time.Minute, 2);
    return text;
}

std::string Day_Text(Day_Key day) {
    std::string text;
    Append_Digits(text, day.Year, 4);
    text += '-';
    Append_Digits(text, day.Month, 2);
    text += '-';
    Append_Digits(text, day.Day, 2);
    return text;
}

std::optional<Day_Key> Read_Day_Text(std::string_view text) {
    int year = 0, month = 0, day = 0;
    // Only exactly "YYYY-MM-DD" naming a real calendar date is accepted, so "2013-02-29" gives
    // nullopt.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
        !Read_Digits(text.substr(0, 4), year) || !Read_Digits(text.substr(5, 2), month) ||
        !Read_Digits(text.substr(8, 2), day) || !Is_Calendar_Date(year, month, day))
        return std::nullopt;
    return Day_Key{static_cast<std::int16_t>(year), static_cast<std::uint8_t>(month),
                   static_cast<std::uint8_t>(day)};
}

Day_Key Day_From_Days(std::int64_t days_since_1970) {
    // The inverse of Days_From_Civil, over 400-year eras from 0000-03-01.
    const std::int64_t z = days_since_1970 + 719468;
    // Floor division, as in Days_From_Civil, keeps days before 0000-03-01 in the right era.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto day_of_era = static_cast<int>(z - era * 146097);
    const int year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int mp = (5 * day_of_year + 2) / 153;
    const int day = day_of_year - (153 * mp + 2) / 5 + 1;
    const int month = mp < 10 ? mp + 3 : mp - 9;
    // Months 1 and 2 belong to the next year of the March-based count, hence the added year; day 0
    // gives 1970-01-01.
    const auto year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
    return {static_cast<std::int16_t>(year), static_cast<std::uint8_t>(month),
            static_cast<std::uint8_t>(day)};
}

int Weekday_Of(Day_Key day) {
    // 1970-01-01 was a Thursday.
    const std::int64_t days = Days_From_Civil(day.Year, day.Month, day.Day) + 3;
    // Thursday lands on 3, so 0 is Monday and 6 is Sunday; the double modulo keeps days before
    // 1970 in 0 to 6.
    return static_cast<int>(((days % 7) + 7) % 7);
}

} // namespace tazel
