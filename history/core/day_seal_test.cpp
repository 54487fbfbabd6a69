#include "day_seal.h"

#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace tazel {
namespace {

auto Fields_Of(const Stored_Record& r) {
    return std::tuple(r.Minute, r.Text_Offset, r.Text_Size, r.Zone, r.Hour, r.Clock_Minute,
                      r.Second, r.Frequency, r.Time_Error, r.Demand, r.Capacity, r.Wind,
                      r.Wind_Percent, r.DC_Net);
}

Stored_Record Record_At(std::int64_t minute, std::uint32_t offset, std::uint16_t size,
                        std::uint16_t zone, float frequency) {
    Stored_Record r;
    r.Minute = minute;
    r.Text_Offset = offset;
    r.Text_Size = size;
    r.Zone = zone;
    r.Hour = static_cast<std::uint8_t>(minute / 60 % 24);
    r.Clock_Minute = static_cast<std::uint8_t>(minute % 60);
    r.Second = 30;
    r.Frequency = frequency;
    r.Time_Error = -0.012F;
    r.Demand = 45123;
    r.Capacity = 61234;
    r.Wind = 9876;
    r.Wind_Percent = 21.9F;
    r.DC_Net = -18;
    return r;
}

TEST(Day_Seal, A_Day_Opens_Again_As_It_Was_Sealed) {
    struct Case {
        const char* name;
        std::vector<Stored_Record> records;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"no records", {}, ""},
        {"one record", {Record_At(22'000'000, 0, 5, 0, 60.0F)}, "60.00"},
        // A record read late sits before others in time but after them in the text; the
        // minutes go back an hour at the end of daylight time, under another zone.
        {"late record, two zones",
         {Record_At(22'000'000, 10, 5, 0, 59.949F), Record_At(22'000'001, 0, 5, 0, 60.051F),
          Record_At(21'999'941, 5, 5, 1, 60.0F)},
         "60.05,60.0059.95"},
        {"a full day", {}, ""},
    };
    for (auto c : cases) {
        if (std::string(c.name) == "a full day")
            for (std::uint32_t m = 0; m < 1440; ++m) {
                c.records.push_back(Record_At(22'000'000 + m,
                                              static_cast<std::uint32_t>(c.text.size()), 6, 0,
                                              60.0F + static_cast<float>(m % 7) / 100));
                c.text += std::to_string(100000 + m);
            }
        Day_Records day;
        day.Day = {2013, 11, 3};
        day.Records = c.records;
        day.Text = c.text;
        const std::string sealed = Seal_Day(day);

        Day_Records opened;
        opened.Records.push_back(Record_At(1, 2, 3, 4, 5)); // what was there goes
        opened.Text = "left over";
        Open_Sealed_Day(sealed, opened);
        ASSERT_EQ(opened.Records.size(), c.records.size()) << c.name;
        for (size_t i = 0; i < c.records.size(); ++i)
            EXPECT_EQ(Fields_Of(opened.Records[i]), Fields_Of(c.records[i])) << c.name << " " << i;
        EXPECT_EQ(opened.Text, c.text) << c.name;
    }
}

TEST(Day_Seal, Bytes_That_Are_Not_A_Whole_Sealed_Day_Are_Refused) {
    Day_Records day;
    day.Records = {Record_At(22'000'000, 0, 5, 0, 60.0F)};
    day.Text = "60.00";
    const std::string sealed = Seal_Day(day);
    for (const std::string& bad :
         {std::string(), sealed.substr(0, 4), sealed.substr(0, sealed.size() - 1),
          std::string(sealed.size(), 'x')}) {
        Day_Records opened;
        EXPECT_THROW(Open_Sealed_Day(bad, opened), Sealed_Day_Error) << bad.size();
    }
}

} // namespace
} // namespace tazel
