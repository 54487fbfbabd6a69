// The monitor's records read back by the history: the two sides of the running log, held to
// each other.
#include "cycle_run.h"
#include "frequency_band.h"
#include "numbers.h"
#include "record_line.h"
#include "sample_record.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace tazel {
namespace {

using testing::With_Field;

// The frequency must be the very single the monitor tested, or a minute on a band edge would
// fall on the other side of it here.
TEST(Record_Agreement, FrequencyIsTheMonitorsSingleOnEveryThreeDecimalValueAndTheEdges) {
    auto check = [](const std::string& text) {
        Record r;
        ASSERT_EQ(Read_Log_Line(With_Field(8, text), r), Line_Kind::Record) << text;
        ASSERT_EQ(r.Frequency, To_Single(text)) << text;
    };
    char text[16];
    for (int millihertz = 0; millihertz <= 99999; ++millihertz) {
        std::snprintf(text, sizeof text, "%02d.%03d", millihertz / 1000, millihertz % 1000);
        check(text);
    }
    for (const char* edge : {"59.95", "60.05", "59.9500000000000001", "59.9499999999999999",
                             "60.0500000000000001", "60.0499999999999999", "59.950001", "59.949999",
                             "60.050001", "60.049999", "-59.950", "0"})
        check(edge);

    struct {
        const char* text;
        bool outside;
    } band[] = {{"59.950", true},  {"59.951", false}, {"60.000", false},
                {"60.049", false}, {"60.050", true},  {"00.000", true}};
    for (const auto& b : band) {
        Record r;
        ASSERT_EQ(Read_Log_Line(With_Field(8, b.text), r), Line_Kind::Record);
        EXPECT_EQ(Outside_Band(r.Frequency), b.outside) << b.text;
    }
}

// Records the monitor itself wrote, from pages at the edges of its formats, read back whole.
TEST(Record_Agreement, ReadsWhatTheMonitorWrites) {
    testing::Cycle_Run run;
    const testing::Page_Values pages[] = {
        testing::Stamped("Jan 04 2013 14:05:30 CST"),
        testing::Stamped("Jan 04 2013 14:06:30 ", {.Freq = "0", .Time_Error = "-0.5"}),
        testing::Stamped("Jan 04 2013 14:07:30 XYZ",
                         {.Load = "123,456", .Wind = "0", .DC_E = "-250", .DC_S = "32000"}),
        testing::Stamped("Dec 31 2013 23:59:59 EDT", {.Freq = "60.05"}),
    };
    for (const auto& page : pages) {
        run.Tick(page);
        ASSERT_EQ(run.Failed_Count(), "0") << page.Stamp;
        const std::string& line = run.m.Form.Windconds_Save_Listbox.Items.back();
        Record r;
        EXPECT_EQ(Read_Log_Line(line, r), Line_Kind::Record) << line;
    }
}

} // namespace
} // namespace tazel
