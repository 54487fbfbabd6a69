// One blocking HTTP GET over Qt Network, the fetcher's only contact with the outside.
#pragma once

#include "wind_fetch.h"

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace tazel {

// A page is a few kilobytes; anything this large is not the page, and reading it whole could
// exhaust the machine that the monitor runs on for days.
inline constexpr std::size_t Max_Body_Bytes = std::size_t{16} << 20;

struct Http_Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Fetches an http or https address and returns the body as received with its status, whatever
// the status: an error page is a page. Runs a local event loop until the reply is complete, so
// it must be called on a thread with a QCoreApplication. Throws Http_Error, its what() a reason
// a user can act on, for an address it will not fetch, a name that does not resolve, a refused
// or failed connection or transfer, a TLS failure, a body above `max_bytes`, and a fetch still
// unfinished after `limit`.
Http_Answer Http_Get(const std::string& url, std::chrono::milliseconds limit,
                     std::size_t max_bytes = Max_Body_Bytes);

} // namespace tazel
