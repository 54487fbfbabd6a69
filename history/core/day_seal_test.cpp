#include "day_seal.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace tazel {
namespace {

auto Fields_Of(const Stored_Record& r) {
    return std::tuple(r.Minute, r.Text_Size, r.Zone, r.Hour, r.Clock_Minute, r.Second, r.Frequency,
                      r.Time_Error, r.Demand, r.Capacity, r.Wind, r.Wind_Percent, r.DC_Net);
}

std::string_view Text_Of(const Day_Records& day, const Stored_Record& r) {
    return {day.Text.data() + r.Text_Offset, r.Text_Size};
}

// A day as the store holds it, from record lines in the order they were read: the text in that
// order, the records in time order; and their readings as read, in the records' order.
Day_Records Day_Of_Lines(const std::vector<std::string>& lines,
                         std::vector<Record_Digits>* digits = nullptr) {
    Day_Records day;
    day.Day = {2013, 11, 3};
    Record record;
    for (const auto& line : lines) {
        EXPECT_EQ(Read_Log_Line(line, record), Line_Kind::Record) << line;
        Stored_Record r;
        r.Minute = record.Minute;
        r.Hour = record.Time.Hour;
        r.Clock_Minute = record.Time.Minute;
        r.Second = record.Time.Second;
        r.Zone = record.Time.Zone == "CDT" ? 1 : 0;
        const auto first = record.Text(Record_Field::Frequency);
        const auto last = record.Text(Record_Field::DC_Net);
        r.Text_Offset = static_cast<std::uint32_t>(day.Text.size());
        r.Text_Size = static_cast<std::uint16_t>(last.data() + last.size() - first.data());
        day.Text.append(first.data(), r.Text_Size);
        Take_Readings(record, r);
        const auto at = std::lower_bound(
            day.Records.begin(), day.Records.end(), r, [](const auto& a, const auto& b) {
                return std::tuple(a.Minute, a.Zone) < std::tuple(b.Minute, b.Zone);
            });
        if (digits)
            digits->insert(digits->begin() + (at - day.Records.begin()), record.Digits);
        day.Records.insert(at, r);
    }
    return day;
}

std::string Line(int minute_of_day, const char* zone, const char* frequency, int wind) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "2013,307,11,03,%02d,%02d,%02d,%s,%s,-0.%03d,45123,61234,%05d,21.9,-12,0,35,0,"
                  "-5,%d",
                  minute_of_day / 60, minute_of_day % 60, minute_of_day * 7 % 60, zone, frequency,
                  minute_of_day % 1000, wind, wind - 9000);
    return line;
}

TEST(Day_Seal, A_Day_Opens_Again_As_It_Was_Sealed) {
    std::vector<std::string> full_day;
    for (int m = 0; m < 1440; ++m)
        full_day.push_back(Line(m, "CST", m % 3 ? "60.004" : "59.9375", 9000 + m * 13 % 4000));
    const struct Case {
        const char* name;
        std::vector<std::string> lines;
    } cases[] = {
        {"no records", {}},
        {"one record", {Line(600, "CST", "60.000", 9876)}},
        // Read late, the first minute sits first in time but last in the text; at the end of
        // daylight time 01:30 comes twice, under two zones.
        {"late record and two zones",
         {Line(91, "CDT", "60.051", 9876), Line(90, "CST", "-0.000", 12000),
          Line(5, "CDT", "59.949", 100)}},
        {"a full day", full_day},
        // Numbers as no usual page writes them, each still a record: kept as written.
        {"odd readings",
         {"2013,307,11,03,10,00,30,CST,60.0000000000000000001,-0.0,00045123,"
          "100000000000000,0,-0,-12,0,35,0,-5,18",
          "2013,307,11,03,10,01,30,CST,9999999999.99999999,-0.000,999999999999999999,1,2,3,"
          "-999999999999999999,0,0,0,0,0",
          "2013,307,11,03,10,02,30,CST,60.001,-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18"}},
    };
    for (const auto& c : cases) {
        std::vector<Record_Digits> digits;
        const Day_Records day = Day_Of_Lines(c.lines, &digits);
        const std::string sealed = Seal_Day(day);
        // Sealed from the readings as read, or from the text read again: the same bytes.
        EXPECT_EQ(Seal_Day(day, digits), sealed) << c.name;
        Day_Records opened;
        opened.Records.resize(3); // what was there goes
        opened.Text = "left over";
        Open_Sealed_Day(sealed, opened);
        ASSERT_EQ(opened.Records.size(), day.Records.size()) << c.name;
        for (size_t i = 0; i < day.Records.size(); ++i) {
            EXPECT_EQ(Fields_Of(opened.Records[i]), Fields_Of(day.Records[i])) << c.name << i;
            EXPECT_EQ(Text_Of(opened, opened.Records[i]), Text_Of(day, day.Records[i]))
                << c.name << i;
        }
    }
}

TEST(Day_Seal, Bytes_That_Are_Not_A_Whole_Sealed_Day_Are_Refused) {
    const std::string sealed =
        Seal_Day(Day_Of_Lines({Line(600, "CST", "60.000", 9876), Line(601, "CST", "60.1", 9)}));
    for (const std::string& bad :
         {std::string(), sealed.substr(0, 4), sealed.substr(0, sealed.size() - 1),
          std::string(sealed.size(), 'x'), std::string(sealed.size(), '\0')}) {
        Day_Records opened;
        EXPECT_THROW(Open_Sealed_Day(bad, opened), Sealed_Day_Error) << bad.size();
    }
}

} // namespace
} // namespace tazel
