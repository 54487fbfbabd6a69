/*
 * Tests the JSON text rule against expected spellings, with nlohmann::json as a strict reader.
 * Each input's default and Ascii_Only spellings must parse and give back exactly what Json_Text
 * returns. Further tests cover the Html_Safe escapes and every single byte, alone and all 256 in a
 * row.
 */
#include "json_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tazel {
namespace {

// Appends into a fresh string, so each result includes the surrounding quotes.
std::string Spelled(std::string_view bytes, Json_Text_Style style = {}) {
    std::string out;
    Append_Json_Text(out, bytes, style);
    return out;
}

TEST(Json_Text, OneRuleForAnyBytes) {
    // In "truncated, then valid", F0 9F 98 lacks its fourth byte, so each of the three is escaped
    // alone. The C3 A9 after them is still read as U+00E9 and kept as bytes by default.
    struct Case {
        const char* name;
        std::string bytes;
        std::string utf8;  // as written by default, without the quotes
        std::string ascii; // as written with Ascii_Only
    } cases[] = {
        {"plain ASCII, slash kept", "a b/c~", "a b/c~", "a b/c~"},
        {"quote and backslash", R"(a"b\c)", R"(a\"b\\c)", R"(a\"b\\c)"},
        {"named controls", "\b\f\n\r\t", R"(\b\f\n\r\t)", R"(\b\f\n\r\t)"},
        {"other controls", std::string("\0\x01\x1f", 3), R"(\u0000\u0001\u001f)",
         R"(\u0000\u0001\u001f)"},
        {"DEL", "\x7f", "\x7f", R"(\u007f)"},
        {"two-byte", "C\xC3\xA9T", "C\xC3\xA9T", R"(C\u00e9T)"},
        {"three-byte", "\xE2\x82\xAC", "\xE2\x82\xAC", R"(\u20ac)"},
        {"four-byte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", R"(\ud83d\ude00)"},
        {"highest, U+10FFFF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", R"(\udbff\udfff)"},
        {"a C1 control, encoded", "\xC2\x85", "\xC2\x85", R"(\u0085)"},
        // Each byte of no valid sequence is its own character, always escaped.
        {"Latin-1 byte", "C\xE9T", R"(C\u00e9T)", R"(C\u00e9T)"},
        {"lone continuation", "\x80z", R"(\u0080z)", R"(\u0080z)"},
        {"FF", "\xFF", R"(\u00ff)", R"(\u00ff)"},
        {"overlong two-byte", "\xC0\xAF", R"(\u00c0\u00af)", R"(\u00c0\u00af)"},
        {"overlong three-byte", "\xE0\x80\x80", R"(\u00e0\u0080\u0080)", R"(\u00e0\u0080\u0080)"},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", R"(\u00f0\u008f\u00bf\u00bf)",
         R"(\u00f0\u008f\u00bf\u00bf)"},
        {"surrogate", "\xED\xA0\x80", R"(\u00ed\u00a0\u0080)", R"(\u00ed\u00a0\u0080)"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", R"(\u00f4\u0090\u0080\u0080)",
         R"(\u00f4\u0090\u0080\u0080)"},
        {"F5 lead", "\xF5\x80", R"(\u00f5\u0080)", R"(\u00f5\u0080)"},
        // The byte after a sequence cut short starts afresh.
        {"truncated, then ASCII", "\xE2\x82z", R"(\u00e2\u0082z)", R"(\u00e2\u0082z)"},
        {"truncated, then valid", "\xF0\x9F\x98\xC3\xA9", "\\u00f0\\u009f\\u0098\xC3\xA9",
         R"(\u00f0\u009f\u0098\u00e9)"},
        {"truncated at the end", "\xF0\x9F\x98", R"(\u00f0\u009f\u0098)", R"(\u00f0\u009f\u0098)"},
        {"not for HTML by default", "</b>&", "</b>&", "</b>&"},
    };
    for (const auto& c : cases) {
        const std::string utf8 = Spelled(c.bytes);
        const std::string ascii = Spelled(c.bytes, {.Ascii_Only = true});
        // The table leaves the quotes out, so they are added here.
        EXPECT_EQ(utf8, '"' + c.utf8 + '"') << c.name;
        EXPECT_EQ(ascii, '"' + c.ascii + '"') << c.name;
        // Either spelling is JSON a strict reader takes, and reads back as Json_Text.
        EXPECT_EQ(nlohmann::json::parse(utf8), Json_Text(c.bytes)) << c.name;
        EXPECT_EQ(nlohmann::json::parse(ascii), Json_Text(c.bytes)) << c.name;
    }
    // What the reader gets back: the valid sequence kept, each other byte as its character.
    EXPECT_EQ(Json_Text("C\xC3\xA9T \xE9 \xF0\x9F\x98\x80"),
              "C\xC3\xA9T \xC3\xA9 \xF0\x9F\x98\x80");
}

TEST(Json_Text, HtmlSafeSpellsTheSignsOfAPageAsEscapes) {
    const std::string text = "</script><b>A&B\xC3\xA9\xE9";
    const std::string safe = Spelled(text, {.Html_Safe = true});
    EXPECT_EQ(safe, "\"\\u003c/script\\u003e\\u003cb\\u003eA\\u0026B\xC3\xA9\\u00e9\"");
    EXPECT_EQ(Spelled(text, {.Ascii_Only = true, .Html_Safe = true}),
              R"("\u003c/script\u003e\u003cb\u003eA\u0026B\u00e9\u00e9")");
    EXPECT_EQ(nlohmann::json::parse(safe), Json_Text(text));
}

TEST(Json_Text, EveryByteAloneAndAllInARow) {
    std::string every_byte;
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        // Both spellings of each byte alone must read back as Json_Text gives it.
        for (Json_Text_Style style : {Json_Text_Style{}, Json_Text_Style{.Ascii_Only = true}})
            EXPECT_EQ(nlohmann::json::parse(Spelled(one, style)), Json_Text(one)) << b;
        every_byte += one;
    }
    // Nothing from 0x80 up in ascending order makes a sequence: each byte is one character.
    EXPECT_EQ(nlohmann::json::parse(Spelled(every_byte)).get<std::string>().size(), 128u + 2 * 128);
    EXPECT_EQ(nlohmann::json::parse(Spelled(every_byte, {.Ascii_Only = true})),
              Json_Text(every_byte));
}

} // namespace
} // namespace tazel
