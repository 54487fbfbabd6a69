// HTTP basic authentication against one user and password, read from a file whose first line
// is "user:password".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tazel {

class Web_Credentials {
public:
    // Throws std::runtime_error, saying why, when the file cannot be read or its first line is
    // not "user:password" with both parts non-empty.
    static Web_Credentials Read_File(const std::filesystem::path& file);

    // Whether an Authorization header's value carries this user and password. The comparison
    // takes the same time wherever the first difference lies.
    bool Accepts(std::string_view authorization) const;

private:
    std::string user_password_;
};

// Standard base64 with its padding; nothing when the text is not that.
std::optional<std::string> Decode_Base64(std::string_view text);

// Equal bytes, in a time that depends on the lengths only.
bool Same_Secret(std::string_view a, std::string_view b);

} // namespace tazel
