/*
 * Checks Add_To_Day by adding each case's records in turn to an empty day and comparing each
 * outcome with the one expected. It then reads the day back as minute and text pairs and compares
 * them with the records that should stay, so a duplicate that changed the day shows up even when
 * its outcome is right.
 */
#include "day_records.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace tazel {
namespace {

// Records added one after another to an empty day, each with its outcome; then the day in
// order, as minute and text.
TEST(Day_Records, Each_Minute_Of_Each_Zone_Text_Once_In_Time_Order) {
    // One record to add, and the outcome Add_To_Day should give for it.
    struct Step {
        std::int64_t minute;
        std::uint16_t zone;
        const char* text;
        Day_Added added;
    };
    const struct Case {
        const char* name;
        std::vector<Step> steps;
        // The day afterwards, in record order, as minute and text.
        std::vector<std::pair<std::int64_t, std::string>> kept;
    } cases[] = {
        {"in order",
         {{10, 0, "a", Day_Added::In_Order}, {11, 0, "b", Day_Added::In_Order}},
         {{10, "a"}, {11, "b"}}},
        {"a late minute goes before the ones after it",
         {{10, 0, "a", Day_Added::In_Order},
          {12, 0, "c", Day_Added::In_Order},
          {11, 0, "b", Day_Added::Out_Of_Order}},
         {{10, "a"}, {11, "b"}, {12, "c"}}},
        {"the first copy of a minute stays",
         {{10, 0, "a", Day_Added::In_Order},
          {11, 0, "b", Day_Added::In_Order},
          {10, 0, "again", Day_Added::Duplicate},
          {11, 0, "again", Day_Added::Duplicate}},
         {{10, "a"}, {11, "b"}}},
        // 01:30 CDT and 01:30 CST at the end of daylight time: the same clock, two minutes.
        {"the same clock in another zone text is another minute",
         {{90, 1, "cst", Day_Added::In_Order},
          {90, 0, "cdt", Day_Added::Out_Of_Order},
          {90, 1, "again", Day_Added::Duplicate}},
         {{90, "cdt"}, {90, "cst"}}},
    };
    for (const auto& c : cases) {
        // A fresh day for each case, so each outcome depends only on that case's own steps.
        Day_Records day;
        for (const auto& s : c.steps) {
            Stored_Record r;
            r.Minute = s.minute;
            r.Zone = s.zone;
            // The text is read back by this size at the record's Text_Offset, so it must match the
            // text given.
            r.Text_Size = static_cast<std::uint16_t>(std::string(s.text).size());
            EXPECT_EQ(Add_To_Day(day, r, s.text), s.added) << c.name << ": " << s.text;
        }
        std::vector<std::pair<std::int64_t, std::string>> kept;
        for (const auto& r : day.Records)
            kept.emplace_back(r.Minute, day.Text.substr(r.Text_Offset, r.Text_Size));
        EXPECT_EQ(kept, c.kept) << c.name;
    }
}

} // namespace
} // namespace tazel
