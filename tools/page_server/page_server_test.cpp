// The built page server as its users start it.
#include "testing/page_address.h"
#include "testing/start_page_server.h"
#include "testing/temp_dir.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tazel {
namespace {

using namespace std::chrono_literals;

// A mistaken command line names what is wrong and starts nothing; --help is not a mistake.
TEST(Page_Server, Says_What_Is_Wrong_With_Its_Command_Line) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out; // the start of the standard output
        std::string err; // the standard error, whole
    } cases[] = {
        {{"--help"}, 0, "usage: Tazel_Page_Server [--port N]", ""},
        {{"--port", "abc"},
         2,
         "",
         "Tazel_Page_Server: --port 'abc': not a port number from 0 to 65535 (--help gives the "
         "usage)\n"},
        {{"--port", "70000"},
         2,
         "",
         "Tazel_Page_Server: --port '70000': not a port number from 0 to 65535 (--help gives the "
         "usage)\n"},
        {{"--speed", "-3"},
         2,
         "",
         "Tazel_Page_Server: --speed '-3': not a speed from 0 to 1e9 simulated seconds a second "
         "(--help gives the usage)\n"},
        {{"--start", "yesterday"},
         2,
         "",
         "Tazel_Page_Server: --start 'yesterday': not a time as \"YYYY-MM-DD HH:MM:SS\" (--help "
         "gives the usage)\n"},
        {{"--seed", "-1"},
         2,
         "",
         "Tazel_Page_Server: --seed '-1': not a whole number of 0 or more (--help gives the "
         "usage)\n"},
        {{"--port"}, 2, "", "Tazel_Page_Server: --port needs a value (--help gives the usage)\n"},
        {{"--verbose"},
         2,
         "",
         "Tazel_Page_Server: unknown option '--verbose' (--help gives the usage)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        testing::Temp_Dir dir;
        std::vector<std::string> argv{TAZEL_PAGE_SERVER_PROGRAM};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        testing::Child server(argv, {.pipe_stdout = true, .stderr_file = dir / "err.txt"});
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        std::string out;
        while (auto line = server.Read_Line(deadline))
            out += *line + "\n";
        EXPECT_EQ(server.Wait_Until(deadline), c.status);
        EXPECT_EQ(out.substr(0, c.out.size()), c.out);
        EXPECT_EQ(dir.Read("err.txt"), c.err);
    }
}

TEST(Page_Server, Stops_On_SIGTERM_While_Trickling_An_Answer) {
    testing::Running_Page_Server server = testing::Start_Page_Server({});

    int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(server.port));
    ASSERT_EQ(::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::string request = "GET " + std::string(testing::Page_Path) +
                          "?fault=trickle HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(::send(sock, request.data(), request.size(), 0),
              static_cast<ssize_t>(request.size()));
    char headers[256];
    ASSERT_GT(::recv(sock, headers, sizeof headers, 0), 0) << "the answer never began";

    server.process->Signal(SIGTERM);
    EXPECT_EQ(server.process->Wait_Until(std::chrono::steady_clock::now() + 5s), 0);
    ::close(sock);
}

} // namespace
} // namespace tazel
