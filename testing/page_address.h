// Where the page is found: the path the page server answers on and the address the monitor
// starts with, both from the build's settings, so that no test spells them out again.
#pragma once

#include <string>
#include <string_view>

namespace tazel::testing {

inline constexpr std::string_view Page_Path = TAZEL_PAGE_PATH;
inline constexpr std::string_view Default_Url = TAZEL_DEFAULT_URL;

// The page on a local page server, with `query` ("?fault=slow") after the path.
inline std::string Local_Page_Url(int port, std::string_view query = "") {
    return "http://127.0.0.1:" + std::to_string(port) + std::string(Page_Path) + std::string(query);
}

} // namespace tazel::testing
