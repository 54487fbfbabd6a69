/*
 * The band test and the text of a limit.
 */
#include "frequency_band.h"

#include <charconv>

namespace tazel {

bool Outside_Band(float frequency) {
    constexpr float low = static_cast<float>(Band_Low_Hz);
    constexpr float high = static_cast<float>(Band_High_Hz);
    // Written as a negated in-range test, so NaN also counts as outside.
    return !(frequency > low && frequency < high);
}

std::string Band_Limit_Text(double limit) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, limit).ptr;
    return std::string(text, end);
}

} // namespace tazel
