#include "list_output.h"
#include "replay.h"
#include "replay_run.h"

#include <gtest/gtest.h>

namespace tazel::replay {
namespace {

using nlohmann::json;
using Items = std::vector<std::string>;

json As_Json(const Items& items) {
    json list = json::array();
    for (const auto& item : items)
        list.push_back(Json_Text(item));
    return list;
}

// Each list in turn as a tick leaves it: the whole list prints as the full line's writer would,
// and the changes, applied in order, rebuild it.
TEST(List_Output, ChangesRebuildTheListAndItemsPrintAsAWhole) {
    const std::string bytes_in = "\xE9"; // a byte that is no UTF-8: printed as U+00E9
    const std::string utf8 = "\xC3\xA9"; // U+00E9 itself, which sorts before the lone byte
    struct Case {
        const char* name;
        List_Kind kind;
        std::vector<Items> ticks;
    } cases[] = {
        {"appended, cleared, appended again",
         List_Kind::Appended,
         {{}, {"a"}, {"a", "b"}, {"a", "b"}, {}, {"c"}, {"d", "e"}, {"d", "e", "\"q\"\n"}}},
        {"a loaded page: cleared and mostly the same again",
         List_Kind::Appended,
         {{"u", "a", "b"}, {"u", "a", "c"}, {"u", "a", "c", "d"}, {"u"}}},
        {"cut back from the front, with items added",
         List_Kind::Cut_Back,
         {{"a", "b", "c", "d", "e"}, {"d", "e", "f"}, {"d", "e", "f", "f"}, {"f", "g"}, {"x"}}},
        {"byte order, equal items and bytes that are no UTF-8",
         List_Kind::Byte_Order,
         {{"b", "d"},
          {"a", "b", "b", "d"},
          {"a", "b", "d"},
          {"a", "b", "d", utf8, bytes_in},
          {utf8},
          {},
          {"c", "c"}}},
    };
    for (const auto& c : cases) {
        List_Output output(c.kind);
        json rebuilt = json::array();
        for (std::size_t t = 0; t < c.ticks.size(); ++t) {
            const std::string at = std::string(c.name) + ", tick " + std::to_string(t);
            output.Update(c.ticks[t]);
            std::string whole;
            output.Append_Items(whole);
            EXPECT_EQ(whole, Json_Line(nlohmann::ordered_json(As_Json(c.ticks[t])))) << at;
            std::string change;
            output.Append_Change(change);
            testing::Apply_Change(json::parse(change), rebuilt);
            EXPECT_EQ(rebuilt, As_Json(c.ticks[t])) << at << ": " << change;
        }
    }
}

// The change says what happened in as few items as it can: a cut-back or a removal is not told
// as a clearing, an unchanged list as nothing at all.
TEST(List_Output, ChangesAreTheSmallestThatTellIt) {
    struct Case {
        const char* name;
        List_Kind kind;
        Items before, after;
        const char* change;
    } cases[] = {
        {"nothing", List_Kind::Appended, {"a"}, {"a"}, R"({"cleared":false,"added":[]})"},
        {"added", List_Kind::Appended, {"a"}, {"a", "b"}, R"({"cleared":false,"added":["b"]})"},
        {"cleared", List_Kind::Appended, {"a"}, {"b"}, R"({"cleared":true,"added":["b"]})"},
        {"cut back",
         List_Kind::Cut_Back,
         {"a", "b", "c"},
         {"c", "d"},
         R"({"cleared":false,"removed":2,"added":["d"]})"},
        {"inserted and removed",
         List_Kind::Byte_Order,
         {"a", "c", "e"},
         {"b", "c", "e", "f"},
         R"({"cleared":false,"removed":["a"],"added":[[0,"b"],[3,"f"]]})"},
        {"all removed",
         List_Kind::Byte_Order,
         {"a", "c"},
         {},
         R"({"cleared":true,"removed":[],"added":[]})"},
    };
    for (const auto& c : cases) {
        List_Output output(c.kind);
        output.Update(c.before);
        output.Update(c.after);
        std::string change;
        output.Append_Change(change);
        EXPECT_EQ(change, c.change) << c.name;
    }
}

} // namespace
} // namespace tazel::replay
