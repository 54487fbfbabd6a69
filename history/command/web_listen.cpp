/*
 * Parses listen text of the form "[ADDRESS:]PORT" into a Listen_Address and tells whether an
 * address stays on this machine. Read_Listen_Address splits at the last colon, checks the address
 * with inet_pton (bracketed for IPv6, otherwise IPv4 or "localhost"), then reads the port as plain
 * decimal digits. Is_Loopback_Address stands alone and does not call the parser.
 */
#include "web_listen.h"

#include <arpa/inet.h>
#include <charconv>
#include <netinet/in.h>

namespace tazel {

namespace {

bool Is_Ipv4(const std::string& text) {
    in_addr address{};
    return ::inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool Is_Ipv6(const std::string& text) {
    in6_addr address{};
    return ::inet_pton(AF_INET6, text.c_str(), &address) == 1;
}

} // namespace

std::optional<Listen_Address> Read_Listen_Address(std::string_view text) {
    Listen_Address listen;
    // The last colon, because an IPv6 literal holds colons of its own: "[::1]:8095" splits into
    // "[::1]" and "8095".
    const size_t colon = text.rfind(':');
    std::string_view port = text;
    if (colon != std::string_view::npos) {
        std::string address(text.substr(0, colon));
        port = text.substr(colon + 1);
        if (address.size() > 2 && address.front() == '[' && address.back() == ']') {
            address = address.substr(1, address.size() - 2);
            if (!Is_Ipv6(address))
                return std::nullopt;
        } else if (address != "localhost" && !Is_Ipv4(address)) {
            return std::nullopt;
        }
        listen.Address = address;
    }
    // A sign is refused here because from_chars into an int would take a leading minus. At most
    // five digits keeps the value at or below 99999 before the 65535 check.
    if (port.empty() || port.size() > 5 || port.front() == '+' || port.front() == '-')
        return std::nullopt;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), listen.Port);
    // The parse must use up every character, so "80x" is refused. A port of 0 passes.
    if (error != std::errc{} || end != port.data() + port.size() || listen.Port > 65535)
        return std::nullopt;
    return listen;
}

bool Is_Loopback_Address(std::string_view address) {
    if (address == "localhost" || address == "::1")
        return true;
    in_addr v4{};
    const std::string text(address);
    // ntohl puts the first octet in the top byte, and the shift leaves only that octet, so any
    // 127.x.y.z gives 127.
    return ::inet_pton(AF_INET, text.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

} // namespace tazel
