// Plain HTTP/1.1 over a loopback socket, byte for byte as the test writes it: for servers under
// test that must also be sent what no client library would send.
#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace tazel::testing {

struct Http_Answer {
    int Status = 0; // 0: the connection ended, or the time ran out, before a status line
    std::string Head;
    std::string Body;
    std::chrono::milliseconds Took{0};

    // A header's value, by its name as the server spells it.
    std::string Header(std::string_view name) const {
        const std::string key = "\r\n" + std::string(name) + ": ";
        const size_t at = Head.find(key);
        if (at == std::string::npos)
            return {};
        const size_t start = at + key.size();
        return Head.substr(start, Head.find("\r\n", start) - start);
    }
};

// A connected socket to 127.0.0.1:port, or -1.
inline int Connect_Loopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A chunked body's bytes, without its framing; what came of it when it is cut short.
inline std::string Dechunk(std::string_view framed) {
    std::string body;
    for (;;) {
        const size_t line_end = framed.find("\r\n");
        if (line_end == std::string_view::npos)
            return body;
        const size_t size = std::stoul(std::string(framed.substr(0, line_end)), nullptr, 16);
        if (size == 0)
            return body;
        framed.remove_prefix(line_end + 2);
        body += framed.substr(0, size);
        if (framed.size() < size + 2)
            return body;
        framed.remove_prefix(size + 2);
    }
}

// Sends `request` and reads until the server closes the connection or `limit` has passed.
inline Http_Answer Http_Exchange(int port, std::string_view request,
                                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    Http_Answer answer;
    const int fd = Connect_Loopback(port);
    if (fd < 0)
        throw std::runtime_error("cannot connect to port " + std::to_string(port));
    // A server may answer and close before it has read all of a long request.
    size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    std::string received;
    char buffer[65536];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(start + limit - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        received.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    answer.Took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    const size_t end = received.find("\r\n\r\n");
    if (received.starts_with("HTTP/1.1 ") && end != std::string::npos) {
        answer.Status = std::stoi(received.substr(9, 3));
        answer.Head = received.substr(0, end + 2);
        answer.Body = received.substr(end + 4);
        if (answer.Header("Transfer-Encoding") == "chunked")
            answer.Body = Dechunk(answer.Body);
    }
    return answer;
}

inline Http_Answer Http_Get(int port, std::string_view target, std::string_view headers = "") {
    return Http_Exchange(port, "GET " + std::string(target) +
                                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                                   std::string(headers) + "\r\n");
}

} // namespace tazel::testing
