/*
 * Tests the History-based CSV exports. Each test writes a four-line log into a temporary
 * directory, exports from it, and reads the output back with a strict RFC 4180 reader. It checks
 * row and column counts, ISO times with and without an offset, quoting, and which events fall in a
 * span.
 */
#include "csv_export.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace tazel {
namespace {

using testing::Temp_Dir;
using Rows = std::vector<std::vector<std::string>>;

// RFC 4180 read back: rows end at CR LF outside quotes; a quoted field may hold anything, with
// its quotes doubled. Fails the test on anything a strict reader would refuse.
Rows Read_Csv(const std::string& text) {
    Rows rows;
    std::vector<std::string> row;
    std::string field;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            for (++i; i < text.size(); ++i) {
                // A doubled quote inside a quoted field gives one quote, and the index steps past
                // both.
                if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"')
                    field += text[++i];
                else if (text[i] == '"')
                    break;
                else
                    field += text[i];
            }
            // Steps over the closing quote.
            ++i;
        } else {
            // An unquoted field stops at a comma, a CR, an LF or a stray quote. Anything but a
            // comma or CR LF after it then fails the check below.
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '"' &&
                   text[i] != '\n')
                field += text[i++];
        }
        row.push_back(std::move(field));
        field.clear();
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        // Each row must end in CR LF exactly; a lone LF outside quotes fails here.
        EXPECT_EQ(text.substr(i, 2), "\r\n") << "row " << rows.size();
        i += 2;
        rows.push_back(std::move(row));
        row.clear();
    }
    return rows;
}

// An event across midnight, another of one minute, and a zone text that needs quoting.
const char* Log =
    "2013,004,01,04,23,59,30,CST,59.940,-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18\r\n"
    "2013,005,01,05,00,00,31,CST,59.930,-0.500,123456,61234,00812,100.0,-250,0,35,0,-5,-220\r\n"
    "2013,005,01,05,00,01,32,CST,60.060,0.000,45123,61234,09876,21.9,0,0,0,0,0,0\r\n"
    "2013,006,01,06,00,02,33,\"X\nY\",60.000,0.000,45123,61234,09876,21.9,0,0,0,0,0,0\r\n";

TEST(Csv_Export, RecordsGoOutAsWrittenWithIsoTimesAndQuotingWhereNeeded) {
    Temp_Dir dir;
    dir.Write("Tazel_System_Conditions_Output.txt", Log);
    History h(dir.Path());
    h.Refresh();
    std::ostringstream out;
    // From the 5th with no end: the three records of the 5th and 6th under the header make four
    // rows.
    Write_Records_Csv(h, Day_Key{2013, 1, 5}, std::nullopt, out);
    const Rows rows = Read_Csv(out.str());
    ASSERT_EQ(rows.size(), 4u);
    // Time and zone, then the twelve readings.
    EXPECT_EQ(rows[0].size(), 14u);
    EXPECT_EQ(rows[0][0], "time");
    EXPECT_EQ(rows[1], (std::vector<std::string>{"2013-01-05T00:00:31-06:00", "CST", "59.930",
                                                 "-0.500", "123456", "61234", "00812", "100.0",
                                                 "-250", "0", "35", "0", "-5", "-220"}));
    EXPECT_EQ(rows[2][0], "2013-01-05T00:01:32-06:00");
    // The zone here is not CST, so the time carries no offset.
    EXPECT_EQ(rows[3][0], "2013-01-06T00:02:33") << "an unknown zone has no offset";
    // The zone keeps its quotes from the log, so the export must quote it and double them, and the
    // reader undoes that.
    EXPECT_EQ(rows[3][1], "\"X\nY\"") << "quotes and a lone LF survive the round trip";
}

TEST(Csv_Export, EventsThatShowOnTheSpan) {
    Temp_Dir dir;
    dir.Write("Tazel_System_Conditions_Output.txt", Log);
    History h(dir.Path());
    h.Refresh();
    struct Case {
        std::optional<Day_Key> from, to;
        size_t events;
    } cases[] = {
        {std::nullopt, std::nullopt, 2},
        {Day_Key{2013, 1, 4}, Day_Key{2013, 1, 4}, 1}, // the event into the next day
        {Day_Key{2013, 1, 5}, std::nullopt, 2},
        {Day_Key{2013, 1, 6}, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        Write_Events_Csv(h, c.from, c.to, out);
        const Rows rows = Read_Csv(out.str());
        ASSERT_EQ(rows.size(), c.events + 1);
        EXPECT_EQ(rows[0], (std::vector<std::string>{"side", "start", "end", "minutes",
                                                     "extreme_hz", "extreme_at"}));
        if (c.events == 2) {
            // The low event runs from 23:59:30 on the 4th to 00:00:31 on the 5th, with its extreme
            // 59.930; the 60.060 at 00:01 makes the high one.
            EXPECT_EQ(rows[1], (std::vector<std::string>{"low", "2013-01-04T23:59:30-06:00",
                                                         "2013-01-05T00:00:31-06:00", "2", "59.930",
                                                         "2013-01-05T00:00:31-06:00"}));
            EXPECT_EQ(rows[2][0], "high");
        }
    }
}

} // namespace
} // namespace tazel
