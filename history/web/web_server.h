// --serve: the web site on a socket, following the logs each second, until SIGTERM or SIGINT.
#pragma once

#include "web_listen.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace tazel {

struct Web_Server_Options {
    Listen_Address Listen;
    std::optional<std::filesystem::path> Auth_File;
    std::chrono::milliseconds Follow_Interval{1000};
    std::string Program_Name = "Tazel_Morvish_History"; // the start of every line it says
};

// Bounds on what a client can hold. One loop talks to every connection; a few workers make the
// answers that read the records, while their connections rest.
inline constexpr int Web_Workers = 4;
// The request line and headers of one request, with the connection's own buffers: a request
// past it is refused by the library (414 or 431).
inline constexpr int Web_Request_Head_Bytes = 32 * 1024;
inline constexpr int Web_Header_Count_Max = 64;
// A request's head must be whole within this many seconds of its connection, or of the
// previous answer on a kept-alive one, however slowly its bytes come.
inline constexpr int Web_Head_Seconds = 5;
// A connection with nothing sent either way for this long is closed.
inline constexpr int Web_Idle_Seconds = 10;
inline constexpr int Web_Connections_Max = 2048;
inline constexpr int Web_Connections_Per_Address = 256;
// Exports and ranges made at once; the next is told to come back (503, Retry-After).
inline constexpr int Web_Large_Answers_Max = 4;
inline constexpr int Web_Retry_After_Seconds = 5;
inline constexpr int Web_Listen_Queue = 256;
// From SIGTERM or SIGINT to the end, whatever is stuck.
inline constexpr int Web_Stop_Milliseconds = 1500;

// Serves until SIGTERM or SIGINT; returns the exit status. Says on `err` where it listens
// ("serving DIR at http://ADDRESS:PORT/"), with a warning when the address reaches beyond this
// machine without a password.
int Serve_History(const std::filesystem::path& dir, const Web_Server_Options& options,
                  std::ostream& err);

} // namespace tazel
