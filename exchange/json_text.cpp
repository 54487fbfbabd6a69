/*
 * Turns arbitrary bytes into a JSON string. Append_Json_Text copies runs of plain ASCII at once
 * and sends ASCII that needs care to Append_Ascii. For a higher byte it asks Utf8_Sequence_Length
 * whether a valid sequence starts there, then copies or escapes that sequence, or escapes the lone
 * byte as U+00XX. Json_Text uses the same sequence test to give the UTF-8 a reader gets back.
 */
#include "json_text.h"

namespace tazel {

namespace {

// The length of the valid UTF-8 sequence at the start of `s`, or 0.
std::size_t Utf8_Sequence_Length(std::string_view s) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // The defaults accept any continuation byte; a lead byte's own rules narrow only the second
    // byte's range.
    auto continuation = [&](std::size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return i < s.size() && byte(i) >= low && byte(i) <= high;
    };
    const unsigned char b = byte(0);
    if (b < 0x80)
        return 1;
    // C0 and C1 are left out because they could only start overlong two-byte forms.
    if (b >= 0xC2 && b <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        const unsigned char low = b == 0xE0 ? 0xA0 : 0x80;  // shorter forms are overlong
        const unsigned char high = b == 0xED ? 0x9F : 0xBF; // D800 to DFFF are surrogates
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const unsigned char low = b == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = b == 0xF4 ? 0x8F : 0xBF; // nothing beyond U+10FFFF
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

// The \uXXXX escape of one UTF-16 unit.
void Append_Escape(std::string& out, unsigned unit) {
    static constexpr char hex[] = "0123456789abcdef";
    const char escape[] = {'\\',
                           'u',
                           hex[(unit >> 12) & 0xF],
                           hex[(unit >> 8) & 0xF],
                           hex[(unit >> 4) & 0xF],
                           hex[unit & 0xF]};
    out.append(escape, sizeof escape);
}

bool Needs_Care(unsigned char c, bool html_safe) {
    return c < 0x20 || c >= 0x7F || c == '"' || c == '\\' ||
           (html_safe && (c == '<' || c == '>' || c == '&'));
}

// One ASCII character that Needs_Care.
void Append_Ascii(std::string& out, unsigned char c, bool ascii_only) {
    switch (c) {
    case '"':
        out += "\\\"";
        break;
    case '\\':
        out += "\\\\";
        break;
    case '\b':
        out += "\\b";
        break;
    case '\f':
        out += "\\f";
        break;
    case '\n':
        out += "\\n";
        break;
    case '\r':
        out += "\\r";
        break;
    case '\t':
        out += "\\t";
        break;
    case 0x7F:
        if (ascii_only)
            Append_Escape(out, c);
        else
            out += static_cast<char>(c);
        break;
    default: // the other controls, and < > & when the text must be safe in a page
        Append_Escape(out, c);
    }
}

} // namespace

void Append_Json_Text(std::string& out, std::string_view bytes, Json_Text_Style style) {
    out += '"';
    while (!bytes.empty()) {
        // A run that needs nothing goes in at once: most text is plain ASCII.
        std::size_t plain = 0;
        while (plain < bytes.size() &&
               !Needs_Care(static_cast<unsigned char>(bytes[plain]), style.Html_Safe))
            ++plain;
        out.append(bytes.substr(0, plain));
        bytes.remove_prefix(plain);
        if (bytes.empty())
            break;
        const auto lead = static_cast<unsigned char>(bytes[0]);
        if (lead < 0x80) {
            // Only a character that Needs_Care reaches here, since the run above stopped at this
            // byte.
            Append_Ascii(out, lead, style.Ascii_Only);
            bytes.remove_prefix(1);
            continue;
        }
        const std::size_t length = Utf8_Sequence_Length(bytes);
        if (length == 0) { // a byte of no valid sequence: the character of its value
            Append_Escape(out, lead);
            bytes.remove_prefix(1);
        } else if (!style.Ascii_Only) {
            out.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        } else {
            // The lead keeps its low 7 - length bits. For E2 82 AC, 0x7F >> 3 = 0x0F leaves 2,
            // then (2 << 6 | 0x02) << 6 | 0x2C gives 0x20AC.
            unsigned code_point = lead & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k)
                code_point = (code_point << 6) | (static_cast<unsigned char>(bytes[k]) & 0x3F);
            bytes.remove_prefix(length);
            if (code_point <= 0xFFFF) {
                Append_Escape(out, code_point);
            } else {
                // 0xD7C0 is 0xD800 minus 0x10000 >> 10, so the subtraction of 0x10000 is folded
                // in. U+1F600 gives 0xD7C0 + 0x7D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
                Append_Escape(out, 0xD7C0 + (code_point >> 10));
                Append_Escape(out, 0xDC00 + (code_point & 0x3FF));
            }
        }
    }
    out += '"';
}

std::string Json_Text(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        if (const std::size_t n = Utf8_Sequence_Length(bytes)) {
            text.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
            continue;
        }
        // Every byte below 0x80 is a one-byte sequence, so only bytes from 0x80 up get here. Each
        // becomes the UTF-8 of U+0080 to U+00FF; E9 becomes C3 A9.
        const auto byte = static_cast<unsigned char>(bytes[0]); // 0x80 to 0xFF: two bytes
        text += static_cast<char>(0xC0 | (byte >> 6));
        text += static_cast<char>(0x80 | (byte & 0x3F));
        bytes.remove_prefix(1);
    }
    return text;
}

} // namespace tazel
