/*
 * Drops the leading zeros of a reading's whole part, keeping one digit before the point, when the
 * text is an optional sign, digits and an optional fraction of digits; a leading "+" is dropped as
 * well, and any other text comes back unchanged.
 */
#include "number_text.h"

#include <algorithm>

namespace tazel {

std::string Plain_Number(std::string_view text) {
    const bool negative = !text.empty() && (text[0] == '-' || text[0] == '+');
    std::string_view digits = text.substr(negative ? 1 : 0);
    const size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    if (whole.empty() || whole.find_first_not_of("0123456789") != std::string_view::npos)
        return std::string(text);
    if (point != std::string_view::npos &&
        digits.find_first_not_of("0123456789", point + 1) != std::string_view::npos)
        return std::string(text);
    // Never goes past the whole part's last digit: "00.000" has no non-zero digit, so 1 is used
    // and "0.000" remains; "08943" gives 1 and "8943".
    const size_t first = std::min(whole.find_first_not_of('0'), whole.size() - 1);
    std::string out;
    if (negative && text[0] == '-')
        out += '-';
    out += digits.substr(first);
    return out;
}

} // namespace tazel
