// A reading as a person reads it: the record keeps the page's fixed widths ("08943", "02.3",
// "-012"); what is shown drops the leading zeros and keeps every digit that counts.
#pragma once

#include <string>
#include <string_view>

namespace tazel {

// "08943" is "8943", "02.3" is "2.3", "-012" is "-12", "00.000" is "0.000"; text that is not a
// plain decimal number comes back as it was.
std::string Plain_Number(std::string_view text);

} // namespace tazel
