// --serve: the web site on a socket, following the logs each second, until SIGTERM or SIGINT.
#pragma once

#include "web_listen.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>

namespace tazel {

struct Web_Server_Options {
    Listen_Address Listen;
    std::optional<std::filesystem::path> Auth_File;
    std::chrono::milliseconds Follow_Interval{1000};
};

// Bounds on what one client can hold: a request is short, its headers few, and a client that
// stops sending is let go; a fixed number of workers answer.
inline constexpr int Web_Workers = 8;
inline constexpr int Web_Header_Count_Max = 64;
inline constexpr int Web_Read_Timeout_Seconds = 5;
inline constexpr int Web_Keep_Alive_Seconds = 2;
inline constexpr int Web_Listen_Queue = 256;

// Serves until SIGTERM or SIGINT; returns the exit status. Says on `err` where it listens
// ("serving DIR at http://ADDRESS:PORT/"), with a warning when the address reaches beyond this
// machine without a password.
int Serve_History(const std::filesystem::path& dir, const Web_Server_Options& options,
                  std::ostream& err);

} // namespace tazel
