/*
 * Checks an HTTP Basic authorization value against one user:password line read from a file.
 * Read_File keeps the first line without a trailing carriage return and requires a colon with text
 * on both sides. Accepts matches the scheme name in any case and skips spaces. It then decodes the
 * Base64 credentials and compares them with the stored line through Same_Secret, whose time
 * depends only on the lengths.
 */
#include "web_auth.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>

namespace tazel {

Web_Credentials Web_Credentials::Read_File(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line))
        throw std::runtime_error("cannot read the password file '" + file.string() + "'");
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const size_t colon = line.find(':');
    // ":pw" and "user:" are refused, while "a:b:c" passes because only the first colon is checked,
    // so a password may contain colons.
    if (colon == std::string::npos || colon == 0 || colon + 1 == line.size())
        throw std::runtime_error("the first line of '" + file.string() + "' is not user:password");
    Web_Credentials credentials;
    credentials.user_password_ = std::move(line);
    return credentials;
}

bool Web_Credentials::Accepts(std::string_view authorization) const {
    constexpr std::string_view scheme = "Basic ";
    // The scheme's name is not case-sensitive.
    if (authorization.size() < scheme.size())
        return false;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(authorization[i])) !=
            std::tolower(static_cast<unsigned char>(scheme[i])))
            return false;
    authorization.remove_prefix(scheme.size());
    while (!authorization.empty() && authorization.front() == ' ')
        authorization.remove_prefix(1);
    const auto given = Decode_Base64(authorization);
    return given && Same_Secret(*given, user_password_);
}

std::optional<std::string> Decode_Base64(std::string_view text) {
    auto value_of = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    // Only padded Base64 is accepted, since its length must be a multiple of four; empty text
    // decodes to an empty string.
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + static_cast<size_t>(k)];
            // '=' is allowed only in the last group of four, in its third and fourth places.
            // "QQ==" decodes to the one byte "A" and "QUI=" to "AB".
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++padding;
                continue;
            }
            if (padding > 0)
                return std::nullopt; // a digit after the padding
            v[k] = value_of(c);
            if (v[k] < 0)
                return std::nullopt;
        }
        // Four 6-bit values make 24 bits, read out as up to three bytes; each padding character
        // drops one byte from the end.
        const int bits = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out += static_cast<char>((bits >> 16) & 0xff);
        if (padding < 2)
            out += static_cast<char>((bits >> 8) & 0xff);
        if (padding < 1)
            out += static_cast<char>(bits & 0xff);
    }
    return out;
}

bool Same_Secret(std::string_view a, std::string_view b) {
    // Every byte of the longer is looked at, whatever the contents, so the time tells only the
    // lengths.
    const size_t n = std::max(a.size(), b.size());
    // Different lengths start the difference at 1, so a value that is only a prefix of the secret
    // never matches.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (size_t i = 0; i < n; ++i) {
        // Past the end of the shorter text, zero is compared, so the loop length depends only on
        // the longer input.
        const auto x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const auto y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        difference |= static_cast<unsigned char>(x ^ y);
    }
    return difference == 0;
}

} // namespace tazel
