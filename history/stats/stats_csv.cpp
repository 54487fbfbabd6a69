/*
 * Writes a finished Span_Stats as CSV tables: the minute profiles, the histogram's bins and the
 * listed gaps. Each writer builds its whole text in one string, header row and CR LF line ends
 * included. It hands that string to the stream in a single write and returns the count of rows
 * below the header.
 */
#include "stats_csv.h"

#include "csv_export.h"

#include <array>
#include <cstdio>
#include <string>

namespace tazel {

namespace {

void Write_Text(std::ostream& out, const std::string& text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // The stream state is checked after the write. A failed stream throws std::ios_base::failure,
    // so no row count is returned for output that did not reach it.
    if (!out)
        throw std::ios_base::failure("cannot write");
}

void Header(std::string& text, std::string_view header) {
    text += header;
    text += "\r\n";
}

// A mean in millihertz with every digit a double holds.
void Append_Mean(std::string& text, const std::optional<double>& mean) {
    if (!mean)
        return;
    char digits[32];
    // %.17g prints enough significant digits to read back the same double, and drops trailing
    // zeros: -12 prints as "-12" and 12.5 as "12.5".
    std::snprintf(digits, sizeof digits, "%.17g", *mean);
    text += digits;
}

} // namespace

size_t Write_Profile_Csv(const Span_Stats& stats, std::ostream& out) {
    std::string text;
    Header(text, Profile_Csv_Header);
    size_t rows = 0;
    // The lambda captures text and rows by reference, so each call appends one line and counts it.
    auto row = [&](std::string_view profile, size_t minute, const Range_Moments& m) {
        text += profile;
        text += ',';
        text += std::to_string(minute);
        text += ',';
        text += std::to_string(m.Count);
        text += ',';
        Append_Mean(text, m.Mean());
        text += ',';
        // Range_Moments leaves Lowest and Highest at 0 when it holds no values. The cells
        // therefore stay empty rather than show a false 0.
        if (m.Count)
            text += Millihertz_Text(m.Lowest);
        text += ',';
        if (m.Count)
            text += Millihertz_Text(m.Highest);
        text += "\r\n";
        ++rows;
    };
    for (size_t m = 0; m < stats.Minute_Of_Hour.size(); ++m)
        row("hour", m, stats.Minute_Of_Hour[m]);
    // Pointers to the three 1440-minute arrays avoid copying them. The array's order sets the
    // order of the row blocks: day, weekdays, weekends.
    const std::array<std::pair<std::string_view, const std::array<Range_Moments, 1440>*>, 3>
        profiles = {{{"day", &stats.Clock_All},
                     {"weekdays", &stats.Clock_Weekdays},
                     {"weekends", &stats.Clock_Weekends}}};
    for (const auto& [name, clock] : profiles)
        for (size_t m = 0; m < clock->size(); ++m)
            row(name, m, (*clock)[m]);
    Write_Text(out, text);
    return rows;
}

size_t Write_Histogram_Csv(const Span_Stats& stats, std::ostream& out) {
    std::string text;
    Header(text, Histogram_Csv_Header);
    for (const auto& [bin, count] : stats.Values.Histogram) {
        text += std::to_string(bin);
        text += ',';
        text += std::to_string(count);
        text += "\r\n";
    }
    Write_Text(out, text);
    return stats.Values.Histogram.size();
}

size_t Write_Gaps_Csv(const Span_Stats& stats, std::ostream& out) {
    std::string text;
    Header(text, Gaps_Csv_Header);
    for (const auto& gap : stats.Gaps) {
        Append_Csv_Field(text, Iso_8601_Time(gap.Start));
        text += ',';
        Append_Csv_Field(text, Iso_8601_Time(gap.End));
        text += ',';
        text += std::to_string(gap.Minutes);
        text += "\r\n";
    }
    Write_Text(out, text);
    return stats.Gaps.size();
}

} // namespace tazel
