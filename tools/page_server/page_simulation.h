// Simulated system-conditions pages: the readings of each simulated minute and the page that
// shows them, in the layout the monitor reads. Plain C++ so that the page server, the tests and
// any tool that needs many pages (a replay, a benchmark) make exactly the same pages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tazel {

// Simulated time is a naive calendar time counted in seconds from 1970-01-01 00:00:00, with no
// zone and no daylight saving: the page writes every time as "CST" and the clock never jumps.
std::int64_t Civil_Epoch_Seconds(int year, unsigned month, unsigned day, int hour, int minute,
                                 int second);
// "YYYY-MM-DD HH:MM:SS"; nothing when the text or the date is not valid.
std::optional<std::int64_t> Parse_Civil_Time(std::string_view text);

// Floors towards minus infinity so that times before 1970 still fall in the right minute.
std::int64_t Simulated_Minute(std::int64_t simulated_epoch_seconds);

// What one simulated minute's page shows. Frequency and time error are kept in thousandths,
// as the page writes them with three decimals, so that the text is exact.
struct Minute_Readings {
    int Frequency_Millihertz = 0; // 60 Hz is 60000
    int Time_Error_Milliseconds = 0;
    int Demand_MW = 0;
    int Capacity_MW = 0;
    int Wind_MW = 0;
    int DC_E = 0;
    int DC_L = 0;
    int DC_N = 0;
    int DC_R = 0;
    int DC_S = 0;
    // The second within the minute at which the page says the readings were taken.
    int Stamp_Second = 0;

    bool operator==(const Minute_Readings&) const = default;
};

// A pure function of (minute, seed): the same minute always reads the same.
Minute_Readings Simulated_Readings(std::int64_t simulated_minute, std::uint64_t seed);

// The whole page for the minute that holds `simulated_epoch_seconds`, lines ended by CR LF. Every
// second of one minute gives the same page.
std::string Simulated_Page(std::int64_t simulated_epoch_seconds, std::uint64_t seed);

// The body the server sends with status 500.
inline constexpr std::string_view Server_Error_Page =
    "<html>\r\n<head><title>500 Internal Server Error</title></head>\r\n"
    "<body><h1>Internal Server Error</h1></body>\r\n</html>\r\n";

} // namespace tazel
