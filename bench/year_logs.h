// A year of dated logs as the monitor leaves them: one file a day, a begin line and a record
// for every minute, the readings those of the simulated pages. For the history's benchmarks.
#pragma once

#include "page_simulation.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tazel::bench {

// Days in the common year that the default call writes; Write_Year_Logs itself counts 366 for a
// leap year.
inline constexpr int Year_Days = 365;
// Fixed seed for Simulated_Readings, so every run writes the same readings.
inline constexpr std::uint64_t Year_Seed = 11;

// Gregorian rule: 1900 is not a leap year, 2000 is.
inline bool Leap_Year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Writes the dated logs of `year` (365 for 2013) into `dir`; returns their paths in order of
// days.
inline std::vector<std::filesystem::path> Write_Year_Logs(const std::filesystem::path& dir,
                                                          int year = 2013) {
    static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::vector<std::filesystem::path> paths;
    // Minutes since the epoch at midnight on 1 January. Minute m of day d reads the readings at
    // first_minute + d × 1440 + m.
    const std::int64_t first_minute = Civil_Epoch_Seconds(year, 1, 1, 0, 0, 0) / 60;
    const int days = Leap_Year(year) ? 366 : 365;
    std::string text;
    char line[160];
    int month = 1, day_of_month = 1;
    // Month lengths for this year, used to roll the month and day of month between files.
    const int Days_In_Month[] = {31, Leap_Year(year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30,
                                 31};
    for (int day = 0; day < days; ++day) {
        // The first day's file opens with RESTART; later ones open with a Begin line, such as
        // "Begin 2013,2" for 2 January.
        text = day == 0 ? "RESTART\r\n"
                        : "Begin " + std::to_string(year) + "," + std::to_string(day + 1) + "\r\n";
        // The day's running extremes, which go into the file name.
        int max_wind = 0, min_freq = 100000;
        for (int minute = 0; minute < 1440; ++minute) {
            const auto r = Simulated_Readings(first_minute + day * 1440 + minute, Year_Seed);
            // Wind as a percentage of demand.
            const double share = 100.0 * r.Wind_MW / r.Demand_MW;
            const int te = r.Time_Error_Milliseconds;
            // Frequency 59998 mHz prints as "59.998". The time error's sign is written apart from
            // its absolute value, so -12 ms prints as "-0.012" and not "0.-12". The last field is
            // the sum of the five DC values.
            std::snprintf(line, sizeof line,
                          "%d,%03d,%02d,%02d,%02d,%02d,%02d,CST,%02d.%03d,%s%d.%03d,%05d,%05d,%05d,"
                          "%04.1f,%d,%d,%d,%d,%d,%d\r\n",
                          year, day + 1, month, day_of_month, minute / 60, minute % 60,
                          r.Stamp_Second, r.Frequency_Millihertz / 1000,
                          r.Frequency_Millihertz % 1000, te < 0 ? "-" : "", std::abs(te) / 1000,
                          std::abs(te) % 1000, r.Demand_MW, r.Capacity_MW, r.Wind_MW, share, r.DC_E,
                          r.DC_L, r.DC_N, r.DC_R, r.DC_S,
                          r.DC_E + r.DC_L + r.DC_N + r.DC_R + r.DC_S);
            text += line;
            max_wind = std::max(max_wind, r.Wind_MW);
            min_freq = std::min(min_freq, r.Frequency_Millihertz);
        }
        char name[96];
        // Year, day of year, month abbreviation, day of month, the day's highest wind, and the
        // lowest frequency in hundredths of a hertz (59950 mHz gives 5995).
        std::snprintf(name, sizeof name, "TAZEL_MORVISH_LOG_%d_%03d_%s_%02d_%05d_%04d.txt", year,
                      day + 1, Months[month - 1], day_of_month, max_wind, min_freq / 10);
        paths.push_back(dir / name);
        // Binary mode keeps the CR LF pairs unchanged, and trunc replaces a file from an earlier
        // run.
        std::ofstream out(paths.back(), std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // A failed write surfaces here, at the flush, as an exception.
        if (!out.flush())
            throw std::runtime_error("cannot write " + paths.back().string());
        // After 31 January the next file is dated 1 February.
        if (++day_of_month > Days_In_Month[month - 1]) {
            day_of_month = 1;
            ++month;
        }
    }
    return paths;
}

// Open, read whole into one reused buffer, close: what any reader of these files must do.
inline void Read_Files_Whole(const std::vector<std::filesystem::path>& files, std::string& buffer) {
    for (const auto& file : files) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        ::fstat(fd, &st);
        // The buffer is sized to the file from fstat. The loop then reads until the buffer is
        // full, since read may return fewer bytes than asked.
        buffer.resize(static_cast<size_t>(st.st_size));
        size_t have = 0;
        while (have < buffer.size()) {
            const ssize_t n = ::read(fd, buffer.data() + have, buffer.size() - have);
            // Stops at end of file or on an error, leaving the buffer at its stat size.
            if (n <= 0)
                break;
            have += static_cast<size_t>(n);
        }
        ::close(fd);
    }
}

} // namespace tazel::bench
