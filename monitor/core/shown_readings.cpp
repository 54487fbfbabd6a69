/*
 * Turns a reading's text into the number it shows and keeps box text and number together.
 * Number_Shown parses, Count_Shown narrows the result to a plain whole count, and Show_Reading
 * sets both at once.
 */
#include "shown_readings.h"

#include <charconv>

namespace tazel {

namespace {

// An empty text is not digits, so ".5", "5." and "-" all fail.
bool All_Digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

std::optional<Shown_Value> Number_Shown(std::string_view text) {
    if (!text.empty() && text.back() == '%')
        text.remove_suffix(1);
    std::string_view unsigned_part = text;
    if (!unsigned_part.empty() && unsigned_part.front() == '-')
        unsigned_part.remove_prefix(1);
    const auto point = unsigned_part.find('.');
    if (point == std::string_view::npos) {
        // The digit check runs before from_chars. It rejects '+', exponents, "inf" and "nan",
        // which a double parse would otherwise accept.
        if (!All_Digits(unsigned_part))
            return std::nullopt;
        std::int64_t whole = 0;
        // Parses the text including any '-', so "-12" gives -12. A value beyond int64 fails as out
        // of range.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
        if (error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return whole;
    }
    if (!All_Digits(unsigned_part.substr(0, point)) || !All_Digits(unsigned_part.substr(point + 1)))
        return std::nullopt;
    // The shortest text that reads back as the same double is what a JSON writer prints, so
    // "59.998" goes out as 59.998.
    double value = 0;
    // "21.9%" reaches this point as "21.9" and gives the double 21.9. Too many digits overflows to
    // out of range and gives nothing.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> Count_Shown(std::string_view text) {
    const auto number = Number_Shown(text);
    // A parsed number means a non-empty text, so back() is valid. "3%" and "3.0" are rejected, and
    // "3" gives 3.
    if (!number || text.back() == '%' || !std::holds_alternative<std::int64_t>(*number))
        return std::nullopt;
    return std::get<std::int64_t>(*number);
}

void Show_Reading(Text_Box& box, std::optional<Shown_Value>& shown, std::string text) {
    // Parsed before the move, which would otherwise leave text empty.
    shown = Number_Shown(text);
    box.Text = std::move(text);
}

} // namespace tazel
