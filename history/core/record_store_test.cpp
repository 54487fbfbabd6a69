#include "record_store.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace tazel {
namespace {

struct Line_Made {
    Day_Key Day;
    std::int64_t Minute;
    std::string Zone;
    std::string Line;
};

// Records of the first days of November 2013, each copy with readings of its own so that which
// copy was kept shows.
Line_Made Make_Line(int day, int clock_minute, bool cdt, int copy) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "2013,%03d,11,%02d,%02d,%02d,30,%s,60.%03d,-0.012,45123,61234,09876,21.9,-12,0,"
                  "35,0,-5,%d",
                  304 + day, day, clock_minute / 60, clock_minute % 60, cdt ? "CDT" : "CST",
                  clock_minute % 1000, copy);
    Record r;
    EXPECT_EQ(Read_Log_Line(line, r), Line_Kind::Record) << line;
    return {Day_Of(r.Time), r.Minute, cdt ? "CDT" : "CST", line};
}

// A few hundred records over ten days, in an order that comes back to days done with and
// repeats minutes, as restarts, late copies and the running log do.
std::vector<Line_Made> Mixed_Reading() {
    std::vector<Line_Made> lines;
    std::uint32_t seed = 7;
    auto next = [&](std::uint32_t below) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 8) % below;
    };
    for (int copy = 0; copy < 600; ++copy) {
        const int day = copy < 300 ? 1 + copy / 30 : 1 + static_cast<int>(next(10));
        lines.push_back(Make_Line(day, static_cast<int>(next(40)), next(5) == 0, copy));
    }
    return lines;
}

using Kept = std::map<Day_Key, std::map<std::pair<std::int64_t, std::string>, std::string>>;

// What the store must hold: per day, each (minute, zone) once, the first copy's readings.
Kept Expected(const std::vector<Line_Made>& lines) {
    Kept kept;
    for (const auto& l : lines)
        kept[l.Day].try_emplace({l.Minute, l.Zone}, l.Line.substr(l.Line.find(",60.") + 1));
    return kept;
}

Kept Held(const Record_Store& store) {
    Kept held;
    for (const auto& [key, day] : store.Days()) {
        const auto records = store.Find_Day(key);
        EXPECT_EQ(static_cast<std::int64_t>(records->Records.size()), day.Record_Count());
        for (const auto& r : records->Records)
            held[key].emplace(std::pair(r.Minute, std::string(store.Zone_Text(r.Zone))),
                              records->Text.substr(r.Text_Offset, r.Text_Size));
    }
    return held;
}

void Add_All(Record_Store& store, const std::vector<Line_Made>& lines, size_t from, size_t to) {
    Record r;
    for (size_t i = from; i < to; ++i) {
        Read_Log_Line(lines[i].Line, r);
        store.Add(r);
    }
}

TEST(Record_Store, Days_Sealed_And_Opened_Again_Keep_The_First_Copy_Of_Each_Minute) {
    const auto lines = Mixed_Reading();
    Record_Store store;
    Add_All(store, lines, 0, lines.size());
    const Kept expected = Expected(lines);
    EXPECT_EQ(Held(store), expected);

    size_t sealed = 0;
    for (const auto& [key, day] : store.Days())
        sealed += day.Sealed();
    EXPECT_EQ(sealed, store.Days().size() - Record_Store::Open_Days_Kept);

    // Going through the days gives the same as finding each.
    std::vector<Day_Key> visited;
    store.For_Each_Day({2013, 11, 3}, {2013, 11, 6}, [&](const Day_Records& day) {
        visited.push_back(day.Day);
        EXPECT_EQ(day.Records.size(), expected.at(day.Day).size());
    });
    EXPECT_EQ(visited,
              (std::vector<Day_Key>{{2013, 11, 3}, {2013, 11, 4}, {2013, 11, 5}, {2013, 11, 6}}));
}

TEST(Record_Store, Stores_Read_Side_By_Side_Join_As_If_Read_In_One) {
    const auto lines = Mixed_Reading();
    for (const size_t split : {size_t{0}, size_t{150}, size_t{300}, size_t{450}, lines.size()}) {
        Record_Store first;
        Record_Store later;
        // The later part meets CDT first: its zones are numbered the other way round.
        Add_All(later, {Make_Line(9, 0, true, 9999)}, 0, 1);
        Add_All(first, lines, 0, split);
        Add_All(later, lines, split, lines.size());
        first.Merge_From(std::move(later));
        auto all = lines;
        all.insert(all.begin() + static_cast<std::ptrdiff_t>(split), Make_Line(9, 0, true, 9999));
        EXPECT_EQ(Held(first), Expected(all)) << split;
        EXPECT_EQ(later.Record_Count(), 0);
    }
}

TEST(Record_Store, A_Day_Found_Stays_As_It_Was_While_The_Store_Seals_And_Adds) {
    Record_Store store;
    const auto lines = Mixed_Reading();
    Add_All(store, lines, 0, 30); // the first day only
    const Day_Key first_day{2013, 11, 1};
    const auto held = store.Find_Day(first_day);
    const auto records_then = held->Records.size();
    const std::string text_then = held->Text;
    Add_All(store, lines, 30, 300); // nine days more: the first is sealed
    ASSERT_TRUE(store.Days().at(first_day).Sealed());
    Add_All(store, {Make_Line(1, 59, false, 5000)}, 0, 1); // and opened again to add to
    EXPECT_EQ(held->Records.size(), records_then);
    EXPECT_EQ(held->Text, text_then);
    EXPECT_EQ(store.Find_Day(first_day)->Records.size(), records_then + 1);
}

// Each record added to a sealed day opens it again, and the day is sealed anew when others
// open: the bytes sealed before are dropped each time. A log that goes back and forth between
// days must not grow the store's memory with every visit.
TEST(Record_Store, Going_Back_And_Forth_Between_Days_Keeps_Memory_Bounded) {
    std::uint32_t seed = 11;
    auto noise = [&](std::uint32_t below) {
        seed = seed * 1103515245 + 12345;
        return static_cast<int>((seed >> 8) % below);
    };
    // Readings that do not repeat, so that a sealed day is about as big as a real one.
    auto line = [&](int day, int minute, const char* zone) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "2013,%03d,11,%02d,%02d,%02d,30,%s,%d.%03d,-0.%03d,%d,%d,%05d,%d.%d,%d,%d,"
                      "%d,%d,%d,%d",
                      304 + day, day, minute / 60, minute % 60, zone, 59 + noise(2), noise(1000),
                      noise(1000), 30000 + noise(20000), 40000 + noise(20000), noise(20000),
                      noise(60), noise(10), noise(900), noise(300), noise(300), noise(300),
                      noise(300), noise(900));
        return std::string(text);
    };
    Record_Store store;
    Record r;
    auto add = [&](const std::string& text) {
        ASSERT_EQ(Read_Log_Line(text, r), Line_Kind::Record) << text;
        store.Add(r);
    };
    constexpr int Days = 8;
    for (int day = 1; day <= Days; ++day)
        for (int minute = 0; minute < 1440; ++minute)
            add(line(day, minute, "CST"));
    const std::int64_t held_after_reading = store.Bytes_Held();
    // A new minute for each day in turn (the same clocks under CDT), 704 times over: a sealed
    // day each time, some 15 MB sealed and dropped in all.
    for (int visit = 0; visit < 704; ++visit)
        add(line(1 + visit % Days, visit / Days, "CDT"));
    EXPECT_EQ(store.Record_Count(), Days * 1440 + 704);
    EXPECT_LT(store.Bytes_Held(), held_after_reading + (12 << 20)) << held_after_reading;
    for (int day = 1; day <= Days; ++day) {
        const auto found = store.Find_Day({2013, 11, static_cast<std::uint8_t>(day)});
        ASSERT_TRUE(found);
        EXPECT_EQ(found->Records.size(), 1440u + 88u) << day;
    }
}

} // namespace
} // namespace tazel
