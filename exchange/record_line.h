// One line of the running log or of a dated log, read back: a record of one minute, the
// "RESTART" a start of the monitor writes, the "Begin Y,D" that opens each new running log, or
// anything else, which is skipped.
#pragma once

#include "record_fields.h"
#include "record_time.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace tazel {

// A reading as written, less its text: its digits (before and after the point) as one whole
// number and where the point stood. A day kept compressed stores readings so, and has them from
// the line's reading rather than reading the text again.
struct Reading_Digits {
    std::uint64_t Digits = 0; // meaningless past Longest_Digits of them
    std::uint8_t Before = 0;  // digits before the point, or all; 255 stands for more
    std::uint8_t After = 0;   // digits after it; 255 stands for more
    bool Negative = false;
    bool Point = false;

    static constexpr int Longest_Digits = 18; // a whole number of them fits in 64 bits
    // Whether the digits are the reading's: false for one too long to hold so.
    bool Held() const { return Before + After >= 1 && Before + After <= Longest_Digits; }
};
// Fields 9 to 20, the readings, in the line's order.
inline constexpr size_t Reading_Field_Count = 12;
inline constexpr size_t First_Reading_Field = static_cast<size_t>(Record_Field::Frequency);
static_assert(static_cast<size_t>(Record_Field::DC_Net) + 1 - First_Reading_Field ==
              Reading_Field_Count);

struct Record {
    Record_Time Time;
    std::int64_t Minute = 0; // Minute_Key(Time)
    std::int16_t Day_Of_Year = 0;

    // Frequency and wind share are singles, as the monitor holds them: the band test and the
    // extremes compare the same values the monitor compared.
    float Frequency = 0;
    float Time_Error = 0;
    std::int64_t Demand = 0;
    std::int64_t Capacity = 0;
    std::int64_t Wind = 0;
    float Wind_Percent = 0;
    std::array<std::int64_t, 5> DC = {}; // E, L, N, R, S
    std::int64_t DC_Net = 0;

    // Each field's text as the line wrote it: views into the line read, valid while it is, and
    // only after a line that was a record.
    std::array<std::string_view, Record_Field_Count> Field;
    // The readings' digits, in the order of the fields from Frequency on.
    std::array<Reading_Digits, Reading_Field_Count> Digits;

    std::string_view Text(Record_Field f) const { return Field[static_cast<size_t>(f)]; }

    // What the line read before into the same record shares with nearly every next one: its
    // day, with the day's first minute (local), and its zone text, with the zone's offset.
    struct Read_Cache {
        Day_Key Day;
        std::int64_t Day_Start = 0;
        std::string Zone;
        int Zone_Offset = 0;
    } Cache;
};

enum class Line_Kind { Record, Restart, Begin, Not_A_Record };

// Reads one line (without its line end). A record is whole and placeable or it is not a record:
// exactly twenty fields; the zone any text; every other field a number in the form the monitor
// writes (an optional "-", digits, and for frequency, time error and wind share an optional
// point and decimals); a calendar date of years 1 to 9999 and a clock of 00:00:00 to 23:59:59.
// The day of year is not held against the date: the monitor counts every fourth year a leap
// year. For a line that is not a record, `why` says what is wrong with it.
Line_Kind Read_Log_Line(std::string_view line, Record& record, std::string_view* why = nullptr);

} // namespace tazel
