/*
 * Tests the page scan through whole monitor ticks. Each case writes a fetched web file and runs
 * the timer handler, then checks the reading's fields, the form's boxes, and whether the tick was
 * processed or failed with a reason that names the label and its line. Fresh_Tick gives each table
 * case a monitor of its own in a temporary directory. Scan_Cycle keeps one monitor across several
 * ticks for cases where an earlier tick matters. Page() gives the sample page with chosen values;
 * Lines() builds small pages line by line.
 */
#include "cycle_fixture.h"

#include <string>
#include <string_view>
#include <vector>

namespace tazel {
namespace {

using testing::Cycle_Fixture;
using testing::Page;
using testing::Page_Values;

// In the web file the fetcher's URL line comes first, so the sample page's timestamp line is
// line 9 and its frequency value line 12 of the loaded list.
const std::string Sample_Stamp_Line =
    "<tr><td class=\"stamp\">Last Updated Jan 04 2013 14:05:30 CST</td></tr>";

// Swaps the sample page's timestamp line for `line`; if Page() did not hold Sample_Stamp_Line
// exactly, find would give npos and replace would throw std::out_of_range.
std::string With_Stamp_Line(const std::string& line) {
    std::string page = Page();
    page.replace(page.find(Sample_Stamp_Line), Sample_Stamp_Line.size(), line);
    return page;
}

// A bare timestamp line for Lines() pages; its minute 05 is what the overflow table checks as IMIN
// 5.
const std::string Stamp = "<td>Last Updated Jan 04 2013 14:05:30 CST</td>";

// "ClassBold" plus the three characters `" >` make twelve, so the scan's start of value lands on
// the value's first character: here 'C' is at position 17, b = 29, and the '<' found from b ends a
// 6-character "59.998".
std::string Value_Line(const std::string& value) {
    return "<td class=\"valueClassBold\" >" + value + "</td></tr>";
}

// Blanks that push a label or value to a chosen position or byte alignment.
std::string Pad(size_t n) {
    return std::string(n, ' ');
}

// A page of exactly these lines; lines[k] is line k + 2 of the loaded list.
std::string Lines(const std::vector<std::string>& lines) {
    // Each line ends in CRLF, like the fetched page's own lines.
    std::string page;
    for (const auto& line : lines)
        page += line + "\r\n";
    return page;
}

// A small page needs a demand to be processed: the wind share divides by it.
const std::string Demand_Rows = "<td>Actual System Demand</td>\r\n" + Value_Line("45,123");

// Keeps one monitor across Tick calls, so a case can compare a tick with the one before it.
class Scan_Cycle : public Cycle_Fixture {};

// One tick of a monitor of its own, for one case of a table.
struct Fresh_Tick {
    // Declared before m: members are built in declaration order, so the directory exists when the
    // monitor is given its path.
    testing::Temp_Dir dir;
    Monitor m{dir.Path(), [] {}};

    // Set before the tick so the frequency case can start from a chosen daily minimum.
    explicit Fresh_Tick(const std::string& page, float min_daily_freq = 0) {
        m.State.Min_Daily_Freq = min_daily_freq;
        Write_Fetched_Web_File(dir.Path(), "u", page);
        Timer1_Timer(m);
    }
    // Processed means the success box shows "0" on green; Failed means "1" on red, and both test
    // text and colour together.
    bool Processed() const {
        return m.Form.SUCCESS_Textbox.Text == "0" && m.Form.SUCCESS_Textbox.Back_Colour == Green;
    }
    bool Failed() const {
        return m.Form.SUCCESS_Textbox.Text == "1" && m.Form.SUCCESS_Textbox.Back_Colour == Red;
    }
    const std::string& Reason() const { return m.Form.Failure_Reason; }
    // The failure's kind leads its reason; `where` names what could not be read and its line.
    bool Failed_With(std::string_view kind, std::string_view where) const {
        // An empty `where` matches any reason; the overflow table uses it to check only the kind.
        return Failed() && Reason().starts_with(kind) && Reason().find(where) != std::string::npos;
    }
};

// "Last Updated" is 12 characters, so dropping 13 also drops one separator, whatever it is; blanks
// and colons then become commas. With no '<' after the stamp, the end is the line's length, 37,
// and the substring from position 1 takes 36, so "CST" becomes "CS".
TEST(Timestamp, FieldsAreTheCommaSeparatedPartsAfterTheFirst13Characters) {
    struct Case {
        const char* name;
        std::string line;
        const char* reading_text;
        const char* month_name;
        std::int16_t IMONTH, IDOM, IYEAR, IHOUR, IMIN, ISEC;
        const char* zone;
    } cases[] = {
        {"blank after the label", "<td>Last Updated Jan 04 2013 14:05:30 CST</td>",
         "Jan,04,2013,14,05,30,CST", "Jan", 1, 4, 2013, 14, 5, 30, "CST"},
        {"colon after the label", "<td>Last Updated:Jan 04 2013 14:05:30 XYZ</td>",
         "Jan,04,2013,14,05,30,XYZ", "Jan", 1, 4, 2013, 14, 5, 30, "XYZ"},
        {"any 13th character is dropped", "<td>Last UpdatedxDec 31 2012 23:59:09 CST</td>",
         "Dec,31,2012,23,59,09,CST", "Dec", 12, 31, 2012, 23, 59, 9, "CST"},
        {"blanks and colons are interchangeable", "<td>Last Updated Jan:04:2013 14 05 30 CST</td>",
         "Jan,04,2013,14,05,30,CST", "Jan", 1, 4, 2013, 14, 5, 30, "CST"},
        {"no '<' after it: the line's last character is lost",
         "Last Updated Jan 04 2013 14:05:30 CST", "Jan,04,2013,14,05,30,CS", "Jan", 1, 4, 2013, 14,
         5, 30, "CS"},
        {"separator right after the seconds", "<td>Last Updated Jan 04 2013 14:05:30 </td>",
         "Jan,04,2013,14,05,30,", "Jan", 1, 4, 2013, 14, 5, 30, ""},
        {"fields after the zone are not read", "<td>Last Updated Jan 04 2013 14:05:30 CST x:y</td>",
         "Jan,04,2013,14,05,30,CST,x,y", "Jan", 1, 4, 2013, 14, 5, 30, "CST"},
        {"hour as written", "<td>Last Updated Jan 04 2013 02:05:30 PM</td>",
         "Jan,04,2013,02,05,30,PM", "Jan", 1, 4, 2013, 2, 5, 30, "PM"},
        {"month in capitals", "<td>Last Updated JAN 04 2013 14:05:30 CST</td>",
         "JAN,04,2013,14,05,30,CST", "JAN", 99, 4, 2013, 14, 5, 30, "CST"},
        {"month in full", "<td>Last Updated January 04 2013 14:05:30 CST</td>",
         "January,04,2013,14,05,30,CST", "January", 99, 4, 2013, 14, 5, 30, "CST"},
    };
    // A fresh monitor for each case, so no reading of one case leaks into the next.
    for (const auto& c : cases) {
        Fresh_Tick t(With_Stamp_Line(c.line));
        const auto& r = t.m.Reading;
        EXPECT_TRUE(t.Processed()) << c.name << ": " << t.Reason();
        EXPECT_EQ(r.Reading_Text, c.reading_text) << c.name;
        EXPECT_EQ(r.Month_Name, c.month_name) << c.name;
        EXPECT_EQ(r.IMONTH, c.IMONTH) << c.name;
        EXPECT_EQ(r.IDOM, c.IDOM) << c.name;
        EXPECT_EQ(r.IYEAR, c.IYEAR) << c.name;
        EXPECT_EQ(r.IHOUR, c.IHOUR) << c.name;
        EXPECT_EQ(r.IMIN, c.IMIN) << c.name;
        EXPECT_EQ(r.ISEC, c.ISEC) << c.name;
        EXPECT_EQ(r.Zone_Text, c.zone) << c.name;
        // The page writes the minute with a leading zero; the box shows the number.
        EXPECT_EQ(t.m.Form.Minute_Textbox.Text, std::to_string(c.IMIN)) << c.name;
    }
}

// An unrecognised month is not rejected: the 99 reaches both the saved record and the day box.
TEST(Timestamp, UnrecognisedMonthIsRecordedAs99) {
    Fresh_Tick t(Page({.Stamp = "JAN 04 2013 14:05:30 CST"}));
    ASSERT_TRUE(t.Processed()) << t.Reason();
    ASSERT_EQ(t.m.Form.Windconds_Save_Listbox.Items.size(), 1u);
    EXPECT_EQ(t.m.Form.Windconds_Save_Listbox.Items[0].substr(0, 28),
              "2013,099,99,04,14,05,30,CST,");
    EXPECT_EQ(t.m.Form.Day_Time_Textbox.Text, "2013-99-04, 14:05, DOY=099");
}

TEST(Timestamp, MalformedTimestampFailsBeforeAnyLaterLineIsRead) {
    struct Case {
        const char* name;
        std::string line;
        const char* kind;
        const char* where;
        std::int16_t IMONTH; // how far the reading got
    } cases[] = {
        {"colon and blank after the label: the day field holds the month",
         "<td>Last Updated: Jan 04 2013 14:05:30 CST</td>", "type mismatch", "timestamp's day", 99},
        {"comma after the day leaves an empty field",
         "<td>Last Updated Jan 04, 2013 14:05:30 CST</td>", "type mismatch", "timestamp's year", 1},
        {"shorter than 13 characters", "<td>Last Updated</td>", "invalid procedure call",
         "shorter than 13", 0},
        {"nothing after the 13 characters", "<td>Last Updated:</td>", "invalid procedure call",
         "separator after the month", 0},
        {"no separator after the seconds", "<td>Last Updated Jan 04 2013 14:05:30</td>",
         "invalid procedure call", "separator after the second", 1},
        {"two separators in a row", "<td>Last Updated Jan 04 2013 14: 05:30 CST</td>",
         "type mismatch", "timestamp's minute", 1},
        {"year beyond 16 bits", "<td>Last Updated Jan 04 32768 14:05:30 CST</td>", "overflow",
         "timestamp's year", 1},
    };
    for (const auto& c : cases) {
        Fresh_Tick t(With_Stamp_Line(c.line));
        EXPECT_TRUE(t.Failed_With(c.kind, c.where)) << c.name << ": " << t.Reason();
        EXPECT_NE(t.Reason().find("line 9"), std::string::npos) << c.name << ": " << t.Reason();
        EXPECT_TRUE(t.m.Reading.Timestamp_Seen) << c.name;
        EXPECT_EQ(t.m.Reading.IMONTH, c.IMONTH) << c.name;
        EXPECT_EQ(t.m.Reading.FREQ, 0) << c.name << ": the frequency line comes after it";
        EXPECT_EQ(t.m.Form.Freq_Textbox.Text, "FREQ") << c.name;
        EXPECT_TRUE(t.m.Form.Windconds_Save_Listbox.Items.empty()) << c.name;
    }
}

// The minute box is set as soon as the minute is read, before the seconds; "3O" then fails and
// leaves "7" shown, while Minute_Old keeps the last processed minute, 5.
TEST_F(Scan_Cycle, MinuteBoxKeepsTheNewMinuteWhenTheSecondsFail) {
    Tick(Page());
    ASSERT_EQ(m.Form.Minute_Textbox.Text, "5");
    Tick(Page({.Stamp = "Jan 04 2013 14:07:3O CST"}));
    EXPECT_EQ(Failed_Count(), "1");
    EXPECT_EQ(m.Form.Minute_Textbox.Text, "7");
    EXPECT_EQ(m.State.Minute_Old, 5) << "the failed minute is not recorded";
}

// Each line holding "Last Updated" is read in turn and overwrites the timestamp fields, so the
// last one decides; the readings from lines in between are kept.
TEST(Timestamp, EveryTimestampLineIsReadAndTheLastDecides) {
    const std::string later = "<p>Last Updated Feb 29 2012 23:59:58 EST</p>\r\n";
    {
        std::string page = Page();
        page.insert(page.find("</table>"), later);
        Fresh_Tick t(page);
        ASSERT_TRUE(t.Processed()) << t.Reason();
        EXPECT_EQ(t.m.Reading.Reading_Text, "Feb,29,2012,23,59,58,EST");
        EXPECT_EQ(t.m.Form.Minute_Textbox.Text, "59");
        EXPECT_EQ(t.m.Form.Windconds_Save_Listbox.Items.at(0).substr(0, 35),
                  "2012,060,02,29,23,59,58,EST,59.998,")
            << "the readings before the later line are kept";
    }
    {
        std::string page = With_Stamp_Line("<td>Last Updated Jan 04 2013 14:05:3x CST</td>");
        page.insert(page.find("</table>"), later);
        Fresh_Tick t(page);
        EXPECT_TRUE(t.Failed()) << "a good later line does not save a bad earlier one";
        EXPECT_NE(t.Reason().find("line 9"), std::string::npos) << t.Reason();
    }
}

// Accessors let one table pick any reading; each field widens to double exactly, so the
// comparisons are exact.
double Freq(const Page_Reading& r) {
    return r.FREQ;
}
double Load(const Page_Reading& r) {
    return r.LOAD;
}
double Capacity(const Page_Reading& r) {
    return r.CAPACITY;
}
double Wind(const Page_Reading& r) {
    return r.WIND;
}
double Dc_E(const Page_Reading& r) {
    return r.DC_E;
}
double Dc_S(const Page_Reading& r) {
    return r.DC_S;
}

// The DC ties get fields but no boxes: Store_Reading shows only the first five readings.
TEST(Readings, EachGoesToItsOwnFieldAndBox) {
    Fresh_Tick t(Page({.Freq = "60.02",
                       .Time_Error = "1.5",
                       .Load = "40,000",
                       .Capacity = "70,001",
                       .Wind = "321",
                       .DC_E = "1",
                       .DC_L = "2",
                       .DC_N = "3",
                       .DC_R = "4",
                       .DC_S = "5"}));
    const auto& r = t.m.Reading;
    const auto& form = t.m.Form;
    ASSERT_TRUE(t.Processed()) << t.Reason();
    EXPECT_EQ(r.FREQ, 60.02f);
    EXPECT_EQ(r.TIME_ERROR, 1.5f);
    EXPECT_EQ(r.LOAD, 40000.0f);
    EXPECT_EQ(r.CAPACITY, 70001.0f);
    EXPECT_EQ(r.WIND, 321);
    EXPECT_EQ((std::vector<int>{r.DC_E, r.DC_L, r.DC_N, r.DC_R, r.DC_S}),
              (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(form.Freq_Textbox.Text, "60.02");
    EXPECT_EQ(form.TIME_Textbox.Text, "1.5");
    EXPECT_EQ(form.Load_Textbox.Text, "40000");
    EXPECT_EQ(form.Capacity_Textbox.Text, "70001");
    EXPECT_EQ(form.Wind_Textbox.Text, "321");
}

// The expected numbers follow half-to-even rounding: 45122.5 gives 45122, 45123.5 gives 45124,
// -3.5 gives -4. "16,777,217" fits 32 bits, but held as a float it becomes 16777216, since 2^24 +
// 1 cannot be stored and the tie goes to the even neighbour.
TEST(Readings, ValueTextIsConvertedToTheReadingsWidth) {
    struct Case {
        const char* name;
        Page_Values values;
        double (*reading)(const Page_Reading&);
        double expected;
    } cases[] = {
        {"thousands comma", {.Load = "45,123"}, Load, 45123},
        {"several group commas", {.Capacity = "1,234,567"}, Capacity, 1234567},
        {"blanks around", {.Freq = "  59.998 "}, Freq, 59.998f},
        {"half rounds to even, down", {.Load = "45122.5"}, Load, 45122},
        {"half rounds to even, up", {.Load = "45123.5"}, Load, 45124},
        {"more than half rounds up", {.Capacity = "61234.51"}, Capacity, 61235},
        {"16-bit reading rounds too", {.Wind = "2.5"}, Wind, 2},
        {"negative half to even", {.DC_E = "-3.5"}, Dc_E, -4},
        {"wind at the 16-bit top", {.Wind = "32767"}, Wind, 32767},
        {"DC tie at the 16-bit bottom", {.DC_S = "-32768"}, Dc_S, -32768},
        {"demand read in 32 bits, held as a single", {.Load = "16,777,217"}, Load, 16777216},
    };
    for (const auto& c : cases) {
        Fresh_Tick t(Page(c.values));
        EXPECT_EQ(c.reading(t.m.Reading), c.expected) << c.name;
        EXPECT_TRUE(t.Processed()) << c.name << ": " << t.Reason();
    }
}

// The line numbers are those of the sample page as loaded. DC_S is the last label, so a failure at
// any earlier value leaves it 0.
TEST(Readings, BadValueFailsNamingTheLabelAndItsLine) {
    struct Case {
        const char* name;
        Page_Values values;
        const char* kind;
        const char* where;
    } cases[] = {
        {"empty value", {.Freq = ""}, "type mismatch", "Current Frequency, line 12"},
        {"not a number",
         {.Time_Error = "n/a"},
         "type mismatch",
         "Instantaneous Time Error, line 14"},
        {"wind above 16 bits", {.Wind = "32768"}, "overflow", "Total Wind Output, line 21"},
        {"wind rounding past 16 bits",
         {.Wind = "32767.5"},
         "overflow",
         "Total Wind Output, line 21"},
        {"DC tie below 16 bits", {.DC_N = "-32769"}, "overflow", "DC_N (North), line 28"},
        {"demand beyond 32 bits",
         {.Load = "2,147,483,648"},
         "overflow",
         "Actual System Demand, line 17"},
        {"frequency beyond a single",
         {.Freq = "1" + std::string(39, '0')},
         "overflow",
         "Current Frequency, line 12"},
    };
    for (const auto& c : cases) {
        Fresh_Tick t(Page(c.values));
        EXPECT_TRUE(t.Failed_With(c.kind, c.where)) << c.name << ": " << t.Reason();
        EXPECT_EQ(t.m.Reading.DC_S, 0) << c.name << ": the scan stops at the failure";
    }
}

// The value starts at the position of ClassBold plus 12, whatever those 12 characters are. With no
// ClassBold the position is 0, so b = 12: in "<td nowrap>59.5" that is the '5', but in `<td
// class="v">59.5` it is the 'v', and the text then fails to convert. When b lies past the line's
// end, no '<' is found and the scan throws.
TEST(Readings, ValueStartsTwelveCharactersAfterClassBold) {
    struct Case {
        const char* name;
        std::string value_line;
        bool read;
        float freq;
    } cases[] = {
        {"the page's own layout", "<td class=\"valueClassBold\" >59.998</td>", true, 59.998f},
        {"any three characters after ClassBold", "<p>ClassBold:::60.01</p>", true, 60.01f},
        {"the first ClassBold counts", "<b>ClassBold 1 60.5<ClassBold 2 61.5<", true, 60.5f},
        {"no ClassBold: from the 12th character", "<td nowrap>59.5</td>", true, 59.5f},
        {"no ClassBold, 12th character inside the tag", "<td class=\"v\">59.5</td>", false, 0},
        {"empty value", "<td class=\"valueClassBold\" ></td>", false, 0},
        {"no '<' after the value", "<td class=\"valueClassBold\" >59.998", false, 0},
        {"line ends before the value", "<td class=\"valueClassBold\"", false, 0},
    };
    for (const auto& c : cases) {
        Fresh_Tick t(
            Lines({Stamp, "<td>Current Frequency</td>", c.value_line, Demand_Rows, "</table>"}));
        EXPECT_EQ(t.m.Reading.FREQ, c.freq) << c.name;
        if (c.read) {
            EXPECT_TRUE(t.Processed()) << c.name << ": " << t.Reason();
        } else {
            EXPECT_TRUE(t.Failed()) << c.name;
            EXPECT_NE(t.Reason().find("Current Frequency, line 4"), std::string::npos)
                << c.name << ": " << t.Reason();
        }
    }
}

// Once the frequency is found, the hits switch to the value line, which has no time-error label.
// The next pass reuses those hits, so the label line is never searched again, and the time error
// keeps 0 and its box "TIME".
TEST(Readings, OnlyTheFirstOfTwoLabelsOnALineIsRead) {
    // Table order decides, not the order on the line: the time error is then looked for on the
    // value line and, in the next pass, the scan has left the label line.
    Fresh_Tick t(Lines({Stamp, "<td>Instantaneous Time Error</td><td>Current Frequency</td>",
                        Value_Line("59.998"), Value_Line("-0.5"), Demand_Rows, "</table>"}));
    EXPECT_TRUE(t.Processed()) << t.Reason();
    EXPECT_EQ(t.m.Reading.FREQ, 59.998f);
    EXPECT_EQ(t.m.Reading.TIME_ERROR, 0);
    EXPECT_EQ(t.m.Form.TIME_Textbox.Text, "TIME");
}

// A label is found wherever it starts on its line, whatever stands before and after it: at
// the line's first or last byte, across any alignment, after a false start of itself, beside
// bytes beyond ASCII whose low bits spell an upper-case letter.
TEST(Readings, LabelIsFoundWhereverItStandsOnItsLine) {
    const std::string upper_bits = "\xC3\xC4\xD4"; // 'C', 'D' and 'T' with the high bit set
    // Offsets 0 to 9 put the label at every byte within the eight-byte steps of Find_Needles, and
    // across the byte-by-byte tail for short lines.
    for (size_t offset = 0; offset < 10; ++offset) {
        const std::string cases[] = {
            Pad(offset) + "Current Frequency",
            Pad(offset) + "Current Frequency" + Pad(offset),
            Pad(offset) + "Current FrequencCurrent Frequency",
            upper_bits + Pad(offset) + "Current Frequency" + upper_bits,
            std::string(offset, 'C') + "Current Frequency",
            Pad(offset) + "\xC3urrent Frequency Current Frequency",
        };
        for (const auto& label_line : cases) {
            // The DC_N and DC_S rows check that later labels are still found after the frequency,
            // whether the label has tags around it or stands alone on its line.
            Fresh_Tick t(Lines({Stamp, label_line, Value_Line("59.998"), Demand_Rows,
                                Pad(offset) + "<td>DC_N (North)</td>", Value_Line("-58"),
                                "DC_S (Eagle Pass)", Value_Line("17")}));
            const std::string name = ::testing::PrintToString(label_line);
            EXPECT_TRUE(t.Processed()) << name << ": " << t.Reason();
            EXPECT_EQ(t.m.Reading.FREQ, 59.998f) << name;
            EXPECT_EQ(t.m.Reading.DC_N, -58) << name;
            EXPECT_EQ(t.m.Reading.DC_S, 17) << name;
        }
    }
    // Partial labels, lower case, and a high-bit byte in place of 'C' never match. A missing label
    // does not fail the tick.
    Fresh_Tick missing(Lines({Stamp, "Current Frequenc", Value_Line("59.998"), Demand_Rows,
                              "urrent Frequency", Value_Line("59.5"), "current frequency",
                              Value_Line("59.5"), "\xC3urrent Frequency", Value_Line("59.5")}));
    EXPECT_TRUE(missing.Processed()) << missing.Reason();
    EXPECT_EQ(missing.m.Reading.FREQ, 0) << "no whole label, no reading";
}

TEST(Readings, LabelOnAValueLineIsReadFromThatLineAndAgainFromTheNext) {
    struct Case {
        const char* name;
        const char* first;  // the demand's value, also the wind's first reading
        const char* second; // the wind's value on the line below
        bool processed;
        const char* wind_box;
        const char* reason;
    } cases[] = {
        {"the second reading stands", "4,512", "9876", true, "9876", ""},
        {"a failing second reading leaves the first shown", "4,512", "n/a", false, "4512",
         "Total Wind Output, line 5"},
        {"a first reading that does not fit fails before the second", "45,123", "9876", false,
         "WIND", "Total Wind Output, line 4"},
    };
    for (const auto& c : cases) {
        Fresh_Tick t(Lines({Stamp, "<td>Actual System Demand</td>",
                            "<td class=\"valueClassBold\" >" + std::string(c.first) +
                                "</td><td>Total Wind Output</td>",
                            Value_Line(c.second), "</table>"}));
        EXPECT_EQ(t.Processed(), c.processed) << c.name << ": " << t.Reason();
        EXPECT_EQ(t.m.Form.Wind_Textbox.Text, c.wind_box) << c.name;
        EXPECT_NE(t.Reason().find(c.reason), std::string::npos) << c.name << ": " << t.Reason();
    }
}

TEST_F(Scan_Cycle, LabelOnTheLastLineFailsAfterEarlierReadingsWereShown) {
    // The page is written straight to the file, so the wind label can be its last line, with no
    // value line after it.
    dir.Write("Tazel_Morvish_2.txt", Lines({Stamp, "<td>Current Frequency</td>", Value_Line("59.5"),
                                            "<td>Total Wind Output</td>"}));
    Tick_As_Is();
    EXPECT_EQ(Failed_Count(), "1");
    EXPECT_EQ(m.Form.Freq_Textbox.Text, "59.5");
    EXPECT_NE(m.Form.Failure_Reason.find("Total Wind Output"), std::string::npos)
        << m.Form.Failure_Reason;
}

// The wind row is removed from the second page: the reading drops to 0, but the box keeps 9876
// from the tick before, and the tick still counts as processed.
TEST_F(Scan_Cycle, MissingLabelLeavesItsReadingZeroAndItsBoxAsItWas) {
    Tick(Page());
    std::string page = Page({.Stamp = "Jan 04 2013 14:06:30 CST"});
    const std::string wind_row = "<tr><td class=\"label\">Total Wind Output</td>\r\n"
                                 "<td class=\"valueClassBold\" >9876</td></tr>\r\n";
    page.erase(page.find(wind_row), wind_row.size());
    Tick(page);
    EXPECT_EQ(Failed_Count(), "0") << m.Form.Failure_Reason;
    EXPECT_EQ(m.Reading.WIND, 0);
    EXPECT_EQ(m.Form.Wind_Textbox.Text, "9876");
}

// Storing the frequency raises a minimum below 0.1 to FREQ + 1, here 59.998 + 1. The failure at
// the wind, which comes later, does not undo it. When the timestamp fails first, the frequency is
// never stored and the 0 stays.
TEST(Readings, FrequencyLiftsAMinimumBelowOneTenthAndTheLiftOutlivesAFailure) {
    const std::string fails_after_freq = Page({.Wind = "n/a"});
    const std::string fails_before_freq = Page({.Stamp = "Jan 04 2013 14:05:3x CST"});
    struct Case {
        const char* name;
        float start;
        const std::string& page;
        float expected;
    } cases[] = {
        {"at the start of a run", 0, fails_after_freq, 59.998f + 1.0f},
        {"just below 0.1", 0.09f, fails_after_freq, 59.998f + 1.0f},
        {"0.1 is not below it", 0.1f, fails_after_freq, 0.1f},
        {"a day's minimum", 59.5f, fails_after_freq, 59.5f},
        {"failure before the frequency", 0, fails_before_freq, 0},
    };
    for (const auto& c : cases) {
        Fresh_Tick t(c.page, c.start);
        EXPECT_TRUE(t.Failed()) << c.name;
        EXPECT_EQ(t.m.State.Min_Daily_Freq, c.expected) << c.name;
    }
}

// Positions are 1-based, so Pad(32766) puts the label at 32767, the last one that fits. In
// "value's '<' at 32767", ClassBold is at 32749, b = 32761, and the '<' is at 32767. With
// Pad(32759), b would be 32772, which the test expects to be an overflow. A line of 32768 with no
// '<' overflows as the timestamp's end.
TEST(Positions, HitsBeyond32767AreOverflows) {
    const std::string label_line = "<td>Current Frequency</td>";
    const std::string value_line = Value_Line("59.998");
    const std::string stamp_text = "Last Updated Jan 04 2013 14:05:30 CST"; // 37 characters
    struct Case {
        const char* name;
        std::string stamp, label, value;
        bool read;
    } cases[] = {
        {"label at 32767", Stamp, Pad(32766) + "Current Frequency", value_line, true},
        {"label at 32768", Stamp, Pad(32767) + "Current Frequency", value_line, false},
        {"label early in a longer line", Stamp, label_line + Pad(40000), value_line, true},
        {"timestamp's '<' at 32767", Pad(32729) + stamp_text + "<", label_line, value_line, true},
        {"timestamp's '<' at 32768", Pad(32730) + stamp_text + "<", label_line, value_line, false},
        {"Last Updated at 32768", Pad(32763) + Stamp, label_line, value_line, false},
        {"no '<' after the timestamp, line of 32767", stamp_text + Pad(32767 - 37), label_line,
         value_line, true},
        {"no '<' after the timestamp, line of 32768", stamp_text + Pad(32768 - 37), label_line,
         value_line, false},
        {"value's '<' at 32767", Stamp, label_line, Pad(32748) + "ClassBold : 59.998<", true},
        {"value's '<' at 32768", Stamp, label_line, Pad(32749) + "ClassBold : 59.998<", false},
        {"value starting at 32772", Stamp, label_line, Pad(32759) + "ClassBold : 59.998<", false},
        {"ClassBold at 32768", Stamp, label_line, Pad(32767) + "ClassBold : 59.998<", false},
    };
    for (const auto& c : cases) {
        // A harmless first line: the fetcher puts a quote before the page's first character.
        Fresh_Tick t(Lines({"<html>", c.stamp, c.label, c.value, Demand_Rows, "</table>"}));
        if (c.read) {
            EXPECT_TRUE(t.Processed()) << c.name << ": " << t.Reason();
            EXPECT_EQ(t.m.Reading.FREQ, 59.998f) << c.name;
            EXPECT_EQ(t.m.Reading.IMIN, 5) << c.name;
        } else {
            EXPECT_TRUE(t.Failed_With("overflow", "")) << c.name << ": " << t.Reason();
        }
    }
}

} // namespace
} // namespace tazel
