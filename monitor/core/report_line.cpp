/*
 * Writes one timestamped diagnostic line to the standard error, and adds the syslog priority
 * prefix only when the standard error is the journal. Escape_Controls makes message text harmless
 * for a terminal. Journal_Stream_Names compares JOURNAL_STREAM with the descriptor's device and
 * inode. Standard_Error_Is_Journal runs that check once and caches the answer, and Report_Line
 * uses it to build and write each line.
 */
#include "report_line.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace tazel {

// Bytes below 0x20 and 0x7F become four characters of upper-case hex, so ESC becomes "\x1B". Bytes
// from 0x80 up pass through unchanged, because the loop reads unsigned chars.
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

// Both parts must be non-empty and made only of digits. The unsigned from_chars rejects a leading
// '-', and a value too large for the type fails with an error. "8:1234:5" fails because the second
// part stops at its ':'.
bool Journal_Stream_Names(std::string_view journal_stream, dev_t device, ino_t inode) {
    const auto colon = journal_stream.find(':');
    if (colon == std::string_view::npos)
        return false;
    auto whole_number = [](std::string_view text, unsigned long long& value) {
        const char* end = text.data() + text.size();
        const auto [stop, ec] = std::from_chars(text.data(), end, value);
        return !text.empty() && ec == std::errc() && stop == end;
    };
    unsigned long long dev = 0, ino = 0;
    return whole_number(journal_stream.substr(0, colon), dev) &&
           whole_number(journal_stream.substr(colon + 1), ino) &&
           dev == static_cast<unsigned long long>(device) &&
           ino == static_cast<unsigned long long>(inode);
}

namespace {

// Asked once: the standard error of a running monitor does not change.
bool Standard_Error_Is_Journal() {
    // A function-local static is initialised once, even with several threads. A missing variable
    // or a failed fstat gives false.
    static const bool journal = [] {
        const char* value = std::getenv("JOURNAL_STREAM");
        struct stat st {};
        return value && ::fstat(STDERR_FILENO, &st) == 0 &&
               Journal_Stream_Names(value, st.st_dev, st.st_ino);
    }();
    return journal;
}

} // namespace

void Report_Line(std::string_view message, Line_Priority priority) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char clock[16];
    // "HH:MM:SS " is nine characters plus the terminator, well within the sixteen.
    std::strftime(clock, sizeof clock, "%H:%M:%S ", &local);
    // Appended piece by piece: GCC 12 at -O3 takes `"<" + std::string` for an overlapping copy
    // (-Wrestrict), a false alarm that would still break a clean build.
    std::string line;
    if (Standard_Error_Is_Journal()) {
        line += '<';
        // The enum's value is the syslog level, so a warning gives "<4>".
        line += std::to_string(static_cast<int>(priority));
        line += '>';
    }
    line += clock;
    line += Escape_Controls(message);
    line += '\n';
    // Sends anything already buffered in stdio's stderr before this line, which bypasses stdio.
    std::fflush(stderr);
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

} // namespace tazel
