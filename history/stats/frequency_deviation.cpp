/*
 * Converts a record's frequency text into an exact deviation from 60 Hz in nanohertz, using only
 * integer arithmetic. It also formats a deviation as the shortest exact millihertz text, and
 * floors it to a whole-millihertz bin.
 */
#include "frequency_deviation.h"

namespace tazel {

std::optional<Deviation> Deviation_Of(std::string_view text) {
    size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    i += negative;
    const size_t whole_start = i;
    // The magnitude is read before 60 Hz is subtracted, so it may reach Largest_Deviation plus 60
    // Hz. For example, "1060.000" is the largest accepted text.
    constexpr Deviation Limit = Largest_Deviation + 60'000'000'000;
    Deviation value = 0; // whole hertz first, then nanohertz, of the text's magnitude
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i++] - '0');
        // Checked after every digit, so the whole part never exceeds 1060 and the later multiply
        // by 10^9 cannot overflow 64 bits.
        if (value > Limit / 1'000'000'000)
            return std::nullopt;
    }
    if (i == whole_start)
        return std::nullopt;
    // Whole hertz are turned into nanohertz before the decimals are added.
    value *= 1'000'000'000;
    if (i < text.size() && text[i] == '.') {
        ++i;
        // The first decimal is worth 10^8 nanohertz (0.1 Hz) and the ninth is worth 1. After the
        // ninth, `place` is 0, and any further digit is refused.
        Deviation place = 100'000'000;
        const size_t fraction_start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            if (place == 0)
                return std::nullopt; // a tenth decimal: not a whole nanohertz
            value += (text[i++] - '0') * place;
            place /= 10;
        }
        if (i == fraction_start)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    // For example, "59.9" reads as 59,900,000,000 and gives -100,000,000. A leading '-' applies to
    // the text's magnitude before the 60 Hz offset is taken.
    const Deviation deviation = (negative ? -value : value) - 60'000'000'000;
    if (deviation > Largest_Deviation || deviation < -Largest_Deviation)
        return std::nullopt;
    return deviation;
}

std::string Millihertz_Text(Deviation deviation) {
    std::string text;
    if (deviation < 0)
        text += '-';
    // The magnitude is taken through unsigned arithmetic so that negating the most negative int64
    // cannot overflow.
    const std::uint64_t magnitude = deviation < 0 ? 0 - static_cast<std::uint64_t>(deviation)
                                                  : static_cast<std::uint64_t>(deviation);
    text += std::to_string(magnitude / Nanohertz_Per_Millihertz);
    std::uint64_t fraction = magnitude % Nanohertz_Per_Millihertz;
    if (fraction != 0) {
        // Adding 1,000,000 pads the remainder to six digits with leading zeros. For example,
        // 500,000 becomes "1500000", then "500000", then "5" once trailing zeros are dropped.
        std::string digits = std::to_string(fraction + Nanohertz_Per_Millihertz).substr(1);
        while (digits.back() == '0')
            digits.pop_back();
        text += '.';
        text += digits;
    }
    return text;
}

std::int64_t Millihertz_Bin(Deviation deviation) {
    // For example, -12,500,000 divides to -12 with remainder -500,000, so the bin is -13.
    const Deviation bin = deviation / Nanohertz_Per_Millihertz;
    // Division rounds toward zero: a negative deviation between bins belongs to the lower one.
    return deviation % Nanohertz_Per_Millihertz < 0 ? bin - 1 : bin;
}

} // namespace tazel
