// Text from pages and logs as JSON strings, by one rule for every program that writes JSON (the
// replay's lines, the web view's answers, the statistics, the MQTT messages). Text is bytes in
// whatever code page the page came in, so the rule must take any bytes and still give JSON
// every reader accepts:
//
// - A valid UTF-8 sequence is the character it encodes. Overlong forms, surrogates (ED A0..BF)
//   and anything beyond U+10FFFF are not valid, nor is a sequence cut short: a strict reader
//   rejects them.
// - Every other byte is the character of its own value, U+0080 to U+00FF (the byte read as
//   Latin-1), and is always written as its escape \u00XX: a page in an 8-bit code page still
//   prints, nothing is lost, and each such byte can be read back from its escape.
//
// Characters are written as they are, but for the escapes JSON requires: \" and \\, \b \f \n \r
// \t, and \u00XX for the other controls below 0x20. DEL (0x7F) and the rest of valid UTF-8 pass
// unchanged. Escapes are in lower-case hex. Two spellings can be asked for on top, neither of
// which changes the text a reader gets back:
// - Ascii_Only writes every character from DEL on as \uXXXX (a pair of UTF-16 escapes beyond
//   U+FFFF), so the whole line is plain ASCII;
// - Html_Safe writes < > & as \u003c \u003e \u0026, so no text can close or open an element of a
//   page the JSON is placed in.
#pragma once

#include <string>
#include <string_view>

namespace tazel {

struct Json_Text_Style {
    bool Ascii_Only = false;
    bool Html_Safe = false;
};

// Appends `bytes` as a quoted JSON string, by the rule above.
void Append_Json_Text(std::string& out, std::string_view bytes, Json_Text_Style style = {});

// The text a JSON reader gets back from Append_Json_Text(bytes), as UTF-8: valid sequences kept,
// every other byte as the two bytes of its character. For a JSON library's document, whose
// strings must be UTF-8 already.
std::string Json_Text(std::string_view bytes);

} // namespace tazel
