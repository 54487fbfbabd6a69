// The built page server as its users start it.
#include "testing/page_address.h"
#include "testing/start_page_server.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace tazel {
namespace {

using namespace std::chrono_literals;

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
