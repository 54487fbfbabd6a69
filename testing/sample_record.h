// A record line as the monitor writes it from the sample page, and the same line with one field
// changed, for the tests that read records back.
#pragma once

#include <string>

namespace tazel::testing {

inline constexpr const char* Sample =
    "2013,004,01,04,14,05,30,CST,59.998,-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18";

// The sample with field `index` (from 0) replaced.
inline std::string With_Field(int index, const std::string& text) {
    std::string line = Sample;
    size_t start = 0;
    for (int k = 0; k < index; ++k)
        start = line.find(',', start) + 1;
    const size_t end = line.find(',', start);
    return line.replace(start, end == std::string::npos ? std::string::npos : end - start, text);
}

} // namespace tazel::testing
