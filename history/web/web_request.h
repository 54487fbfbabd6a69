// What a request asks for, read strictly from its target: the server answers only addresses it
// knows, and no part of a request is ever used to name a file.
#pragma once

#include "record_time.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tazel {

enum class Web_Page {
    Live,                // /
    Day,                 // /day/YYYY-MM-DD
    Range,               // /range?from=&to=
    Api_Days,            // /api/days
    Api_Day,             // /api/day/YYYY-MM-DD
    Api_Live,            // /api/live: what the live page polls
    Api_Range,           // /api/range?from=&to=
    Stats,               // /stats?from=&to=
    Api_Stats,           // /api/stats?from=&to=
    Records_Csv,         // /export/records.csv?from=&to=
    Events_Csv,          // /export/events.csv?from=&to=
    Metrics,             // /metrics
    Asset_Script,        // /assets/web.js
    Asset_Style,         // /assets/web.css
    Asset_Chart_Library, // /assets/chart.js
    Favicon,             // /favicon.ico: the program's icon
};

struct Web_Route {
    Web_Page Page = Web_Page::Live;
    std::optional<Day_Key> Day;  // of Day and Api_Day
    std::optional<Day_Key> From; // of the spans, both inclusive
    std::optional<Day_Key> To;
};

struct Web_Route_Error {
    int Status = 400;   // 400 a malformed request, 404 an address the server does not have
    std::string Reason; // one line
};

// Reads a request target as it came ("/day/2014-01-02", "/range?from=2014-01-01"). Nothing is
// decoded: the addresses and their values need no escapes, so a '%' is refused rather than
// read.
std::variant<Web_Route, Web_Route_Error> Read_Web_Target(std::string_view target);

} // namespace tazel
