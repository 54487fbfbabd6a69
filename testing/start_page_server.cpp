/*
 * Starts the page server with port 0 so it chooses its own free port, takes the first line it
 * prints as that port, and returns the running child together with it; Url turns the port into the
 * page's local address.
 */
#include "start_page_server.h"

#include "page_address.h"

#include <chrono>
#include <stdexcept>

namespace tazel::testing {

std::string Running_Page_Server::Url(std::string_view query) const {
    return Local_Page_Url(port, query);
}

Running_Page_Server Start_Page_Server(const std::vector<std::string>& options,
                                      const std::filesystem::path& log_file) {
    using namespace std::chrono_literals;
    std::vector<std::string> argv{TAZEL_PAGE_SERVER_PROGRAM, "--port", "0"};
    argv.insert(argv.end(), options.begin(), options.end());
    Running_Page_Server server{
        std::make_unique<Child>(argv, Child::Options{.pipe_stdout = true, .stderr_file = log_file}),
        0};
    const auto line = server.process->Read_Line(std::chrono::steady_clock::now() + 10s);
    try {
        // No line within 10 s, or a line stoi cannot read (it throws invalid_argument or
        // out_of_range, both logic_errors), leaves the port at 0 and so reaches the throw below.
        server.port = line ? std::stoi(*line) : 0;
    } catch (const std::logic_error&) {
    }
    if (server.port <= 0)
        throw std::runtime_error("the page server printed no port");
    return server;
}

} // namespace tazel::testing
