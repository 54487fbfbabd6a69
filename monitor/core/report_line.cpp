#include "report_line.h"

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace tazel {

std::string Escape_Controls(std::string_view message) {
    std::string text;
    text.reserve(message.size());
    for (unsigned char c : message) {
        if (c < 0x20 || c == 0x7F) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            text += escape;
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

void Report_Line(std::string_view message) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M:%S ", &local);
    const std::string line = clock + Escape_Controls(message) + "\n";
    std::fflush(stderr);
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

} // namespace tazel
