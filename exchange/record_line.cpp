#include "record_line.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

namespace tazel {

namespace {

static_assert(std::endian::native == std::endian::little,
              "numbers are read eight bytes at a time, the first byte lowest");

// Eighteen digits always fit 64 bits; a longer number is not one the monitor writes.
constexpr int Longest_Integer = Reading_Digits::Longest_Digits;

bool Is_Digit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

constexpr std::uint64_t Bytes_Of(unsigned char c) {
    return 0x0101010101010101ull * c;
}

std::uint64_t Load8(const char* p) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}

// 0x80 in each byte of `x` that is zero, nothing in the others.
std::uint64_t Zero_Bytes(std::uint64_t x) {
    constexpr std::uint64_t Low7 = Bytes_Of(0x7F);
    return ~(((x & Low7) + Low7) | x) & Bytes_Of(0x80);
}

// 0x80 in each byte of `x` that is an ASCII digit. A byte of 0xFA or more may hide the digit
// after it, which does no harm: such a byte is never in a record.
std::uint64_t Digit_Bytes(std::uint64_t x) {
    constexpr std::uint64_t High = Bytes_Of(0xF0);
    constexpr std::uint64_t Zeros = Bytes_Of('0');
    return Zero_Bytes(((x & High) ^ Zeros) | (((x + Bytes_Of(6)) & High) ^ Zeros));
}

// The nearest single to mantissa / 10^decimals, ties to even, as the monitor's own conversion
// gives: with at most 24 bits of digits and 10 decimals both are exact singles and their
// quotient is rounded once; anything longer goes to from_chars, which rounds correctly too.
bool To_Nearest_Single(std::uint64_t mantissa, int decimals, bool negative, const char* first,
                       const char* last, float& value) {
    static constexpr float Single_Powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                              1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    if (mantissa <= (1u << 24) && decimals <= 10) {
        const float magnitude = static_cast<float>(mantissa) / Single_Powers[decimals];
        value = negative ? -magnitude : magnitude;
        return true;
    }
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc{} && result.ptr == last;
}

std::uint8_t Count_Byte(std::ptrdiff_t count) {
    return static_cast<std::uint8_t>(std::min<std::ptrdiff_t>(count, 255));
}

// One field at a time from the front of the line, byte by byte: for any line at all. Its steps
// are inlined into the reading of a record, where the place in the line stays in a register;
// called, they stored it back at every digit (2% of the whole read of ten years).
struct Field_Reader {
    const char* p;
    const char* end;

    // Past the comma that ends a field; the last field ends the line instead.
    [[gnu::always_inline]] bool Next(bool last) {
        if (last)
            return p == end;
        if (p == end || *p != ',')
            return false;
        ++p;
        return true;
    }

    [[gnu::always_inline]] bool Integer(std::int64_t& value, std::string_view& text,
                                        Reading_Digits* kept = nullptr) {
        const char* start = p;
        const bool negative = p != end && *p == '-';
        p += negative;
        const char* digits = p;
        std::uint64_t v = 0;
        while (p != end && Is_Digit(*p))
            v = v * 10 + static_cast<unsigned>(*p++ - '0');
        const auto count = p - digits;
        if (count == 0 || count > Longest_Integer)
            return false;
        value = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
        text = {start, static_cast<size_t>(p - start)};
        if (kept)
            *kept = {v, static_cast<std::uint8_t>(count), 0, negative, false};
        return true;
    }

    template <typename Narrow> bool Narrow_Integer(Narrow& value, std::string_view& text) {
        std::int64_t v = 0;
        if (!Integer(v, text) || v < std::numeric_limits<Narrow>::min() ||
            v > std::numeric_limits<Narrow>::max())
            return false;
        value = static_cast<Narrow>(v);
        return true;
    }

    // "-" optional, digits, then "." and digits optional: the form of the monitor's patterns
    // (from_chars alone would also take "inf", "nan" and exponents).
    [[gnu::always_inline]] bool Decimal(float& value, std::string_view& text,
                                        Reading_Digits& kept) {
        const char* start = p;
        const bool negative = p != end && *p == '-';
        p += negative;
        const char* whole = p;
        std::uint64_t mantissa = 0;
        while (p != end && Is_Digit(*p))
            mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
        auto count = p - whole;
        if (count == 0)
            return false;
        int decimals = 0;
        if (p != end && *p == '.') {
            const char* fraction = ++p;
            while (p != end && Is_Digit(*p))
                mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
            decimals = static_cast<int>(p - fraction);
            if (decimals == 0)
                return false;
            count += decimals;
        }
        text = {start, static_cast<size_t>(p - start)};
        kept = {mantissa, Count_Byte(count - decimals), Count_Byte(decimals), negative,
                decimals > 0};
        if (count > Longest_Integer)
            mantissa = std::numeric_limits<std::uint64_t>::max(); // from_chars decides
        return To_Nearest_Single(mantissa, decimals, negative, start, p, value);
    }

    void Any_Text(std::string_view& text) {
        const char* start = p;
        while (p != end && *p != ',')
            ++p;
        text = {start, static_cast<size_t>(p - start)};
    }
};

struct Date_Fields {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

// The seven date and clock fields in the widths the monitor writes them,
// "2013,004,01,04,14,05,30,": every record it writes but one of a year beyond 9999. Checked
// eight bytes at a time and read by position, they cost a fraction of reading them field by
// field; any other shape goes the byte-by-byte way.
bool Read_Usual_Date(Field_Reader& in, Record& record, Date_Fields& date) {
    static constexpr std::string_view Shape = "9999,999,99,99,99,99,99,";
    static constexpr auto Expected = [] {
        struct Masks {
            std::uint64_t Digits[3] = {};
            std::uint64_t Commas[3] = {};
        } masks;
        for (size_t i = 0; i < Shape.size(); ++i)
            (Shape[i] == ',' ? masks.Commas : masks.Digits)[i / 8] |= 0x80ull << (8 * (i % 8));
        return masks;
    }();
    const char* line = in.p;
    if (static_cast<size_t>(in.end - line) < Shape.size())
        return false;
    for (int w = 0; w < 3; ++w) {
        const std::uint64_t x = Load8(line + 8 * w);
        if (Digit_Bytes(x) != Expected.Digits[w] ||
            Zero_Bytes(x ^ Bytes_Of(',')) != Expected.Commas[w])
            return false;
    }
    auto two = [&](int at) { return (line[at] - '0') * 10 + (line[at + 1] - '0'); };
    date.Year = two(0) * 100 + two(2);
    record.Day_Of_Year = static_cast<std::int16_t>((line[5] - '0') * 100 + two(6));
    date.Month = two(9);
    date.Day = two(12);
    date.Hour = two(15);
    date.Minute = two(18);
    date.Second = two(21);
    static constexpr int Places[7][2] = {{0, 4},  {5, 3},  {9, 2}, {12, 2},
                                         {15, 2}, {18, 2}, {21, 2}};
    for (size_t k = 0; k < 7; ++k)
        record.Field[k] = {line + Places[k][0], static_cast<size_t>(Places[k][1])};
    in.p += Shape.size();
    return true;
}

// Reads the twenty fields; false at the first that is not in its form.
bool Read_Any_Record(std::string_view line, Record& record, Date_Fields& date) {
    Field_Reader in{line.data(), line.data() + line.size()};
    auto at = [&](Record_Field field) -> std::string_view& {
        return record.Field[static_cast<size_t>(field)];
    };
    using F = Record_Field;
    if (!Read_Usual_Date(in, record, date) &&
        !(in.Narrow_Integer(date.Year, at(F::Year)) && in.Next(false) &&
          in.Narrow_Integer(record.Day_Of_Year, at(F::Day_Of_Year)) && in.Next(false) &&
          in.Narrow_Integer(date.Month, at(F::Month)) && in.Next(false) &&
          in.Narrow_Integer(date.Day, at(F::Day)) && in.Next(false) &&
          in.Narrow_Integer(date.Hour, at(F::Hour)) && in.Next(false) &&
          in.Narrow_Integer(date.Minute, at(F::Minute)) && in.Next(false) &&
          in.Narrow_Integer(date.Second, at(F::Second)) && in.Next(false)))
        return false;
    in.Any_Text(at(F::Zone));
    auto& d = record.Digits;
    return in.Next(false) && in.Decimal(record.Frequency, at(F::Frequency), d[0]) &&
           in.Next(false) && in.Decimal(record.Time_Error, at(F::Time_Error), d[1]) &&
           in.Next(false) && in.Integer(record.Demand, at(F::Demand), &d[2]) && in.Next(false) &&
           in.Integer(record.Capacity, at(F::Capacity), &d[3]) && in.Next(false) &&
           in.Integer(record.Wind, at(F::Wind), &d[4]) && in.Next(false) &&
           in.Decimal(record.Wind_Percent, at(F::Wind_Percent), d[5]) && in.Next(false) &&
           in.Integer(record.DC[0], at(F::DC_E), &d[6]) && in.Next(false) &&
           in.Integer(record.DC[1], at(F::DC_L), &d[7]) && in.Next(false) &&
           in.Integer(record.DC[2], at(F::DC_N), &d[8]) && in.Next(false) &&
           in.Integer(record.DC[3], at(F::DC_R), &d[9]) && in.Next(false) &&
           in.Integer(record.DC[4], at(F::DC_S), &d[10]) && in.Next(false) &&
           in.Integer(record.DC_Net, at(F::DC_Net), &d[11]) && in.Next(true);
}

Line_Kind Not_A_Record(std::string_view* why, std::string_view reason) {
    if (why)
        *why = reason;
    return Line_Kind::Not_A_Record;
}

bool Is_Begin_Line(std::string_view line) {
    constexpr std::string_view Begin = "Begin ";
    if (line.substr(0, Begin.size()) != Begin)
        return false;
    Field_Reader in{line.data() + Begin.size(), line.data() + line.size()};
    std::int64_t year = 0, day = 0;
    std::string_view text;
    return in.Integer(year, text) && in.Next(false) && in.Integer(day, text) && in.Next(true);
}

// Why a line is not a record, worked out only for the lines that are not.
std::string_view Reason(std::string_view line) {
    const auto commas = std::count(line.begin(), line.end(), ',');
    if (commas < Record_Field_Count - 1)
        return "fewer than 20 fields";
    if (commas > Record_Field_Count - 1)
        return "more than 20 fields";
    Field_Reader in{line.data(), line.data() + line.size()};
    for (int k = 0; k < 7; ++k) {
        int value = 0;
        std::string_view text;
        if (!in.Narrow_Integer(value, text) || !in.Next(false))
            return "a date or time field is not a number";
    }
    return "a reading is not a number";
}

// The date's checks and the record's time, once every field has its form.
Line_Kind Place_Record(const Date_Fields& date, Record& record, std::string_view* why) {
    if (!Is_Calendar_Date(date.Year, date.Month, date.Day))
        return Not_A_Record(why, "not a calendar date");
    if (date.Hour < 0 || date.Hour > 23 || date.Minute < 0 || date.Minute > 59 || date.Second < 0 ||
        date.Second > 59)
        return Not_A_Record(why, "not a time of day");

    auto& cache = record.Cache;
    const Day_Key day{static_cast<std::int16_t>(date.Year), static_cast<std::uint8_t>(date.Month),
                      static_cast<std::uint8_t>(date.Day)};
    if (day != cache.Day) {
        cache.Day = day;
        cache.Day_Start = Days_From_Civil(date.Year, date.Month, date.Day) * 1440;
    }
    const std::string_view zone = record.Text(Record_Field::Zone);
    if (zone != cache.Zone) {
        cache.Zone.assign(zone);
        cache.Zone_Offset = Zone_Offset_Minutes(zone).value_or(0);
    }
    auto& time = record.Time;
    time.Year = day.Year;
    time.Month = day.Month;
    time.Day = day.Day;
    time.Hour = static_cast<std::uint8_t>(date.Hour);
    time.Minute = static_cast<std::uint8_t>(date.Minute);
    time.Second = static_cast<std::uint8_t>(date.Second);
    if (time.Zone != zone)
        time.Zone.assign(zone);
    record.Minute = cache.Day_Start + date.Hour * 60 + date.Minute - cache.Zone_Offset;
    return Line_Kind::Record;
}

Line_Kind Read_Other_Line(std::string_view line, std::string_view* why) {
    if (line == "RESTART")
        return Line_Kind::Restart;
    if (Is_Begin_Line(line))
        return Line_Kind::Begin;
    return Not_A_Record(why, Reason(line));
}

} // namespace

Line_Kind Read_Log_Line(std::string_view line, Record& record, std::string_view* why) {
    Date_Fields date;
    if (Read_Any_Record(line, record, date))
        return Place_Record(date, record, why);
    return Read_Other_Line(line, why);
}

} // namespace tazel
