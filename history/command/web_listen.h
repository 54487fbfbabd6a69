// Where --serve listens: "[ADDRESS:]PORT", the address 127.0.0.1 unless one is given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tazel {

struct Listen_Address {
    std::string Address = "127.0.0.1";
    int Port = 0; // 0: any free port, which the server says at start
};

// "8095", "127.0.0.1:8095", "0.0.0.0:8095", "[::1]:8095"; nothing when the text is not that.
// An address is an IPv4 or bracketed IPv6 literal, or "localhost": a name that resolves
// elsewhere is not taken.
std::optional<Listen_Address> Read_Listen_Address(std::string_view text);

// Whether the address keeps to this machine: 127.0.0.0/8, ::1 or localhost.
bool Is_Loopback_Address(std::string_view address);

} // namespace tazel
