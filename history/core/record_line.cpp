/*
 * Reads one line of the monitor's log into a Record. The line is first cut at commas into
 * Record::Field, whose texts point into the line's own characters; a line without exactly
 * Record_Field_Count fields is then told apart as a restart, a day's begin or not a record. A
 * record's date and time are read as bounded integers and checked as a calendar date and a time of
 * day, its readings as integers or plain decimals, and its minute key is derived last from the
 * filled time. A rejection reports its reason through `why` when the caller passes one.
 */
#include "record_line.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace tazel {

namespace {

// Eighteen digits always fit 64 bits; a longer number is not one the monitor writes.
constexpr size_t Longest_Integer = 18;

bool Is_Digit(char c) {
    return c >= '0' && c <= '9';
}

// Takes an optional "-" and then one to Longest_Integer digits, with no "+" and no spaces; an
// empty text or a lone "-" fails, and the running value can never overflow.
bool Read_Integer(std::string_view text, std::int64_t& value) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        i = 1;
    if (i == text.size() || text.size() - i > Longest_Integer)
        return false;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (!Is_Digit(text[i]))
            return false;
        v = v * 10 + (text[i] - '0');
    }
    value = negative ? -v : v;
    return true;
}

// A value outside Narrow's range fails instead of being cut down by the cast.
template <typename Narrow> bool Read_Narrow(std::string_view text, Narrow& value) {
    std::int64_t v = 0;
    if (!Read_Integer(text, v) || v < std::numeric_limits<Narrow>::min() ||
        v > std::numeric_limits<Narrow>::max())
        return false;
    value = static_cast<Narrow>(v);
    return true;
}

// The form the monitor's patterns write: "-" optional, digits, then "." and digits optional.
// from_chars alone would also take "inf", "nan" and exponents. It rounds correctly to the
// nearest single, ties to even, as the monitor's own conversion does.
bool Read_Decimal(std::string_view text, float& value) {
    // The form is checked before conversion: "-5" and "12.25" pass, while "1.", ".5", "+1" and
    // "1e3" fail.
    size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    const size_t whole_start = i;
    while (i < text.size() && Is_Digit(text[i]))
        ++i;
    if (i == whole_start)
        return false;
    if (i < text.size()) {
        if (text[i] != '.' || i + 1 == text.size())
            return false;
        for (++i; i < text.size(); ++i)
            if (!Is_Digit(text[i]))
                return false;
    }
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Also fails when the value lies outside a float's range or when not all of the text was read.
    return result.ec == std::errc{} && result.ptr == text.data() + text.size();
}

// Stores the reason only when the caller asked for one.
Line_Kind Not_A_Record(std::string_view* why, std::string_view reason) {
    if (why)
        *why = reason;
    return Line_Kind::Not_A_Record;
}

// Accepts "Begin <integer>,<integer>" with nothing more, each integer as Read_Integer reads it;
// the two numbers are checked but not kept.
bool Is_Begin_Line(std::string_view line) {
    constexpr std::string_view Begin = "Begin ";
    if (line.substr(0, Begin.size()) != Begin)
        return false;
    const std::string_view rest = line.substr(Begin.size());
    const size_t comma = rest.find(',');
    std::int64_t year = 0, day = 0;
    return comma != std::string_view::npos && Read_Integer(rest.substr(0, comma), year) &&
           Read_Integer(rest.substr(comma + 1), day);
}

} // namespace

Line_Kind Read_Log_Line(std::string_view line, Record& record, std::string_view* why) {
    // Splits in place: each field's view starts after the last comma.
    auto& field = record.Field;
    const char* p = line.data();
    const char* const end = p + line.size();
    int count = 0;
    for (;;) {
        const char* comma =
            static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
        const char* field_end = comma ? comma : end;
        // Checked before storing, so Field is never written past its last slot; reaching this
        // point means text follows the last field's comma, so even a trailing empty field counts
        // as one too many.
        if (count == Record_Field_Count) {
            count = Record_Field_Count + 1;
            break;
        }
        field[static_cast<size_t>(count++)] = {p, static_cast<size_t>(field_end - p)};
        if (!comma)
            break;
        p = comma + 1;
    }
    // Only a line that failed the count is tested as RESTART or Begin, so a line with exactly the
    // field count is never either of them.
    if (count != Record_Field_Count) {
        if (line == "RESTART")
            return Line_Kind::Restart;
        if (Is_Begin_Line(line))
            return Line_Kind::Begin;
        return Not_A_Record(why, count < Record_Field_Count ? "fewer than 20 fields"
                                                            : "more than 20 fields");
    }

    auto text = [&](Record_Field f) { return field[static_cast<size_t>(f)]; };
    // Read as int first, then checked for range and narrowed into Record_Time's fields.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!Read_Narrow(text(Record_Field::Year), year) ||
        !Read_Narrow(text(Record_Field::Day_Of_Year), record.Day_Of_Year) ||
        !Read_Narrow(text(Record_Field::Month), month) ||
        !Read_Narrow(text(Record_Field::Day), day) ||
        !Read_Narrow(text(Record_Field::Hour), hour) ||
        !Read_Narrow(text(Record_Field::Minute), minute) ||
        !Read_Narrow(text(Record_Field::Second), second))
        return Not_A_Record(why, "a date or time field is not a number");
    if (!Is_Calendar_Date(year, month, day))
        return Not_A_Record(why, "not a calendar date");
    // A second of 60 is rejected along with any other value outside 0 to 59.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return Not_A_Record(why, "not a time of day");

    // The first failing reading stops the parse, but the readings before it are already in the
    // record; only a Record result leaves every field filled from this line.
    if (!Read_Decimal(text(Record_Field::Frequency), record.Frequency) ||
        !Read_Decimal(text(Record_Field::Time_Error), record.Time_Error) ||
        !Read_Integer(text(Record_Field::Demand), record.Demand) ||
        !Read_Integer(text(Record_Field::Capacity), record.Capacity) ||
        !Read_Integer(text(Record_Field::Wind), record.Wind) ||
        !Read_Decimal(text(Record_Field::Wind_Percent), record.Wind_Percent) ||
        !Read_Narrow(text(Record_Field::DC_E), record.DC[0]) ||
        !Read_Narrow(text(Record_Field::DC_L), record.DC[1]) ||
        !Read_Narrow(text(Record_Field::DC_N), record.DC[2]) ||
        !Read_Narrow(text(Record_Field::DC_R), record.DC[3]) ||
        !Read_Narrow(text(Record_Field::DC_S), record.DC[4]) ||
        !Read_Narrow(text(Record_Field::DC_Net), record.DC_Net))
        return Not_A_Record(why, "a reading is not a number");

    auto& time = record.Time;
    time.Year = static_cast<std::int16_t>(year);
    time.Month = static_cast<std::uint8_t>(month);
    time.Day = static_cast<std::uint8_t>(day);
    time.Hour = static_cast<std::uint8_t>(hour);
    time.Minute = static_cast<std::uint8_t>(minute);
    time.Second = static_cast<std::uint8_t>(second);
    time.Zone.assign(text(Record_Field::Zone));
    // Comes last because it reads the time as filled in above.
    record.Minute = Minute_Key(time);
    return Line_Kind::Record;
}

} // namespace tazel
