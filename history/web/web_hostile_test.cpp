// The built web program against clients that would stall it, exhaust it or confuse its framing:
// each case with the bound it must keep, while a client from another address is answered at
// once.
#include "child_process.h"
#include "http_client.h"
#include "temp_dir.h"

#include <csignal>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/resource.h>
#include <thread>

namespace tazel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::Child;
using testing::Http_Answer;
using testing::Temp_Dir;

// Name of the log that the fixture writes into the directory it hands to the server.
constexpr const char* Running = "Tazel_System_Conditions_Output.txt";
// The server's own bounds, as its header gives them, with a second for the test's own pace.
constexpr auto Head_Cut = 5s + 2s;
// The longest the control request may take, both while a case is at its worst and after it.
constexpr auto Control_Limit = 2s;

// A socket connected to the server from `source` (127.0.0.1, or 127.0.0.2 for the control,
// which the per-address limit must not count with the rest).
int Connect_From(int port, const char* source) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool Send(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a closed peer show up as an error here rather than as SIGPIPE ending
        // the test. A short send loops on the rest, and 0 or an error stops with false.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

// What the server sends until it closes, or until `limit`.
std::string Read_Until_Closed(int fd, std::chrono::milliseconds limit, bool* closed = nullptr) {
    const auto end = Clock::now() + limit;
    std::string got;
    char buffer[65536];
    if (closed)
        *closed = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        pollfd p{fd, POLLIN, 0};
        // Each wait gets only the time still left, so the whole call stays within `limit`. A
        // timeout returns what has come so far, with `closed` left false.
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
            return got;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // recv returns 0 when the server closes, and an error is counted as a close too.
        if (n <= 0) {
            if (closed)
                *closed = true;
            return got;
        }
        got.append(buffer, size_t(n));
    }
}

// The statuses of the answers in `bytes`, in order, their bodies skipped by their lengths.
std::vector<int> Statuses(std::string_view bytes) {
    std::vector<int> statuses;
    // Example: "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello" gives 200, then skips the head
    // and 5 body bytes to the next answer. An answer without Content-Length is taken to have no
    // body. A head without its blank line ends the scan after its status.
    while (bytes.starts_with("HTTP/1.1 ")) {
        statuses.push_back(std::stoi(std::string(bytes.substr(9, 3))));
        const size_t end = bytes.find("\r\n\r\n");
        if (end == std::string_view::npos)
            break;
        // An Http_Answer is built over the head text only so that its Header lookup can find
        // Content-Length.
        const Http_Answer head{0, std::string(bytes.substr(0, end + 2)), {}, {}};
        const std::string length = head.Header("Content-Length");
        bytes.remove_prefix(end + 4 + (length.empty() ? 0 : std::stoul(length)));
    }
    return statuses;
}

// Reads a line such as "VmRSS:   1234 kB" from /proc/<pid>/status. stol skips the spaces and stops
// before " kB", so the value is in KiB, and -1 means the field was not found.
long Status_Kib(pid_t pid, std::string_view field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field))
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// The record of a minute of 2013 from 1 September on, counted from there.
std::string Rec(int minute_of_span) {
    // Lengths of September to December. Example: minute 44640 is day 31, which passes September's
    // 30 to leave day 1 of October, written as 10,02 at 00:00, with day of the year 244 + 31 =
    // 275. 244 is 1 September in a year that is not a leap year. The minute also sets the last
    // digits of the third reading, so lines differ.
    static constexpr int Month_Days[] = {30, 31, 30, 31};
    int day = minute_of_span / 1440, month = 9;
    for (int m = 0; day >= Month_Days[m]; ++m, ++month)
        day -= Month_Days[m];
    const int minute = minute_of_span % 1440;
    char line[128];
    std::snprintf(line, sizeof line,
                  "2013,%03d,%02d,%02d,%02d,%02d,15,CST,60.0%02d,-0.012,45123,61234,09876,21.9,"
                  "-12,0,35,0,-5,18\r\n",
                  244 + minute_of_span / 1440, month, day + 1, minute / 60, minute % 60,
                  minute % 60);
    return line;
}

// Enough days that an export is larger than what loopback's buffers hold for a client that
// does not read it (some 15 MB).
constexpr int Days_Served = 120;

class Web_Hostile : public ::testing::Test {
protected:
    Temp_Dir dir;
    std::unique_ptr<Child> server;
    int port = 0;

    Web_Hostile() {
        // The test holds a thousand sockets of its own.
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        // Raises the soft limit on open descriptors to the hard limit, so that the thousand idle
        // sockets of one case can be opened.
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        std::ofstream log(dir / Running, std::ios::binary);
        log << "Begin 2013,244\r\n";
        // 120 days of records, 172,800 lines, all written by the constructor before Start launches
        // the server.
        for (int minute = 0; minute < Days_Served * 24 * 60; ++minute)
            log << Rec(minute);
    }

    void Start() {
        // The server listens on port 0 and prints the port it got as the first line of its output.
        // Start waits up to 20 s for that line and shows the server's stderr if it never comes.
        server = std::make_unique<Child>(
            std::vector<std::string>{TAZEL_WEB_PROGRAM, dir.Path().string(), "--serve",
                                     "127.0.0.1:0"},
            Child::Options{.pipe_stdout = true, .stderr_file = dir / "server.err"});
        const auto line = server->Read_Line(Clock::now() + 20s);
        ASSERT_TRUE(line) << dir.Read("server.err");
        port = std::stoi(*line);
        // The first reading done, so that every later answer is the server's usual one.
        for (int i = 0; i < 100 && Control().Status != 200; ++i)
            std::this_thread::sleep_for(50ms);
    }

    // A request from another address than the hostile clients', answered in full.
    Http_Answer Control() {
        const auto start = Clock::now();
        Http_Answer answer;
        const int fd = Connect_From(port, "127.0.0.2");
        if (fd < 0)
            return answer;
        Send(fd, "GET /api/live HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        const std::string got = Read_Until_Closed(fd, 5s);
        ::close(fd);
        // Took spans connecting, sending and reading until the close, so a server that is slow to
        // accept is slow here too.
        answer.Took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        if (got.starts_with("HTTP/1.1 "))
            answer.Status = std::stoi(got.substr(9, 3));
        return answer;
    }

    void Expect_Control_Answered(std::string_view when) {
        const Http_Answer control = Control();
        EXPECT_EQ(control.Status, 200) << when;
        EXPECT_LT(control.Took, Control_Limit) << when;
    }
};

// Sockets the case opened, closed when it ends.
struct Sockets {
    std::vector<int> Fds;
    // The destructor closes the sockets whatever path the case takes, so none of them is left to
    // weigh on the next case.
    ~Sockets() {
        for (int fd : Fds)
            ::close(fd);
    }
    int Open(int port) {
        const int fd = Connect_From(port, "127.0.0.1");
        if (fd >= 0)
            Fds.push_back(fd);
        return fd;
    }
};

// Runs each case in turn against one server. The control is asked once while the case is at its
// worst and once after it. The server's memory is read from /proc before the first case and after
// the last.
TEST_F(Web_Hostile, Keeps_Each_Bound_And_Answers_Another_Address_Meanwhile) {
    Start();
    ASSERT_EQ(Control().Status, 200);
    const long rss_before = Status_Kib(server->Pid(), "VmRSS:");

    struct Case {
        std::string Name;
        // Runs the hostile client; calls `meanwhile` while it is at its worst.
        std::function<void(int port, const std::function<void()>& meanwhile)> Run;
    } cases[] = {
        {"endless request line: cut with 414 once past the head's bound",
         [](int port, const std::function<void()>& meanwhile) {
             Sockets s;
             const int fd = s.Open(port);
             // A request line that never ends: only bytes follow the path, with no space and no
             // CRLF.
             Send(fd, "GET /");
             const std::string chunk(64 * 1024, 'a');
             size_t sent = 0;
             // Sends up to 64 MiB in 64 KiB chunks and stops when Send fails, as it does once the
             // server has closed, so `sent` shows how much went out before the cut.
             while (sent < 64 * 1024 * 1024 && Send(fd, chunk))
                 sent += chunk.size();
             meanwhile();
             // Loopback's buffers take some megabytes; the server itself reads no more than its
             // bound.
             EXPECT_LT(sent, 16u * 1024 * 1024) << "read far past its bound";
             const std::string got = Read_Until_Closed(fd, 3s);
             // An empty read passes as well as a 414, so the case checks the cut and, when an
             // answer does arrive, its status.
             EXPECT_TRUE(got.empty() || got.starts_with("HTTP/1.1 414")) << got.substr(0, 40);
         }},
        {"endless header: cut with 431",
         [](int port, const std::function<void()>& meanwhile) {
             Sockets s;
             const int fd = s.Open(port);
             Send(fd, "GET / HTTP/1.1\r\nX-Endless: ");
             const std::string chunk(64 * 1024, 'h');
             size_t sent = 0;
             while (sent < 64 * 1024 * 1024 && Send(fd, chunk))
                 sent += chunk.size();
             meanwhile();
             EXPECT_LT(sent, 16u * 1024 * 1024);
             const std::string got = Read_Until_Closed(fd, 3s);
             EXPECT_TRUE(got.empty() || got.starts_with("HTTP/1.1 431")) << got.substr(0, 40);
         }},
        {"huge announced body: answered and cut, the body not read",
         [](int port, const std::function<void()>& meanwhile) {
             // The same huge Content-Length after POST and after GET, with different statuses
             // expected: 405 for the POST to /metrics and 400 for the GET.
             for (std::string method : {"POST", "GET"}) {
                 Sockets s;
                 const int fd = s.Open(port);
                 Send(fd, method + " /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: "
                                   "1000000000000\r\n\r\n");
                 const std::string chunk(64 * 1024, 'b');
                 size_t sent = 0;
                 while (sent < 64 * 1024 * 1024 && Send(fd, chunk))
                     sent += chunk.size();
                 meanwhile();
                 // The bound is the full 64 MiB, so this fails only if the server took every byte
                 // it was sent.
                 EXPECT_LT(sent, 64u * 1024 * 1024) << method << ": all of it was taken";
                 const std::string got = Read_Until_Closed(fd, 2s);
                 EXPECT_TRUE(got.starts_with(method == "GET" ? "HTTP/1.1 400" : "HTTP/1.1 405"))
                     << method << ": " << got.substr(0, 40);
             }
         }},
        {"many-part Range: the whole file once, no parts",
         [](int port, const std::function<void()>& meanwhile) {
             // Builds "bytes=0-,0-,0-..." to past 7,000 characters, some 2,300 ranges, each
             // covering the whole file.
             std::string ranges = "bytes=0-";
             while (ranges.size() < 7000)
                 ranges += ",0-";
             for (std::string target : {"/assets/chart.js", "/export/records.csv"}) {
                 const auto answer = testing::Http_Get(port, target, "Range: " + ranges + "\r\n");
                 meanwhile();
                 EXPECT_EQ(answer.Status, 200) << target;
                 EXPECT_EQ(answer.Header("Accept-Ranges"), "none") << target;
                 // The body sent for the Range header must be as long as a plain GET's: the header
                 // is ignored, not answered in parts.
                 EXPECT_EQ(answer.Body.size(), testing::Http_Get(port, target).Body.size())
                     << target;
             }
         }},
        {"exports beyond the few made at once: 503 with Retry-After",
         [](int port, const std::function<void()>& meanwhile) {
             // Four exports that are never read stay stuck on full sockets, so the server has no
             // room for more. Half a second later /api/range must get 503 with a Retry-After of 5.
             Sockets s;
             // Clients that ask and never read: their answers stop on full sockets.
             for (int i = 0; i < 4; ++i)
                 Send(s.Open(port), "GET /export/records.csv HTTP/1.1\r\nHost: x\r\n\r\n");
             std::this_thread::sleep_for(500ms);
             const auto busy = testing::Http_Get(port, "/api/range");
             EXPECT_EQ(busy.Status, 503);
             EXPECT_EQ(busy.Header("Retry-After"), "5");
             meanwhile();
             for (int fd : s.Fds)
                 ::close(fd);
             s.Fds.clear();
             // Their places free once the server sees them gone.
             int status = 0;
             // Polls up to 40 times at 100 ms, four seconds in all, for the places to come free
             // after the close.
             for (int i = 0; i < 40 && status != 200; ++i) {
                 std::this_thread::sleep_for(100ms);
                 status = testing::Http_Get(port, "/api/range").Status;
             }
             EXPECT_EQ(status, 200);
         }},
        // Together, as an attacker would, and to keep the wait for the cut to one.
        {"16 slow clients, a header byte a second, beside 1,000 idle sockets: all cut within "
         "the head's time, the others answered",
         [](int port, const std::function<void()>& meanwhile) {
             // Each slow client sends a request line and, in the loop below, one byte a second,
             // but never the blank line that ends the head.
             Sockets slow;
             for (int i = 0; i < 16; ++i)
                 Send(slow.Open(port), "GET / HTTP/1.1\r\n");
             // Past the per-address limit the rest are refused at once.
             Sockets idle;
             // Open keeps only the sockets that connected, so idle.Fds holds just those.
             for (int i = 0; i < 1000; ++i)
                 idle.Open(port);
             const auto start = Clock::now();
             std::vector<bool> cut(slow.Fds.size(), false);
             size_t left = slow.Fds.size();
             bool asked = false;
             while (left > 0 && Clock::now() - start < Head_Cut + 3s) {
                 for (size_t i = 0; i < slow.Fds.size(); ++i) {
                     if (cut[i])
                         continue;
                     char byte;
                     // A non-blocking recv of 0 means the server closed, and a failed send means
                     // the connection is gone too. Each cut must come within Head_Cut of the
                     // start.
                     const bool gone = ::recv(slow.Fds[i], &byte, 1, MSG_DONTWAIT) == 0 ||
                                       !Send(slow.Fds[i], "X");
                     if (gone) {
                         cut[i] = true;
                         --left;
                         EXPECT_LT(Clock::now() - start, Head_Cut);
                     }
                 }
                 // The control is asked once, two seconds in, while every slow client is still
                 // feeding bytes.
                 if (!asked && Clock::now() - start > 2s) {
                     asked = true;
                     meanwhile();
                 }
                 std::this_thread::sleep_for(1s);
             }
             EXPECT_EQ(left, 0u) << "slow clients still connected";
             // Every idle socket must be closed by now. Each gets half a second, and the first one
             // still open ends the check with a single failure rather than a thousand.
             for (int fd : idle.Fds) {
                 bool closed = false;
                 Read_Until_Closed(fd, 500ms, &closed);
                 if (!closed) {
                     ADD_FAILURE() << "an idle socket still open after the head's time";
                     break;
                 }
             }
         }},
        {"pipelined requests: each answered, in order",
         [](int port, const std::function<void()>& meanwhile) {
             Sockets s;
             const int fd = s.Open(port);
             // Four requests in one send, and only the last asks for a close, so the server must
             // frame each answer and go on. /day/2013-02-30 names a date that does not exist, and
             // /nothing a path that does not exist.
             Send(fd, "GET /api/live HTTP/1.1\r\nHost: x\r\n\r\n"
                      "GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n"
                      "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n"
                      "GET /day/2013-02-30 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
             meanwhile();
             // Statuses skips each body by its Content-Length to reach the next status line, so
             // the order of the answers is checked as well as their codes.
             EXPECT_EQ(Statuses(Read_Until_Closed(fd, 3s)), (std::vector<int>{200, 404, 200, 400}));
         }},
        {"a GET whose body looks like a request: refused, the body never answered",
         [](int port, const std::function<void()>& meanwhile) {
             for (std::string framing :
                  {"Content-Length: 39\r\n", "Transfer-Encoding: chunked\r\n"}) {
                 Sockets s;
                 const int fd = s.Open(port);
                 // The body announced by the length or by chunked framing is itself a request for
                 // /metrics. Exactly one 400 may come back, so the server must not answer the body
                 // as a second request.
                 Send(fd, "GET /api/live HTTP/1.1\r\nHost: x\r\n" + framing +
                              "\r\nGET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
                 meanwhile();
                 const std::string got = Read_Until_Closed(fd, 3s);
                 EXPECT_EQ(Statuses(got), std::vector<int>{400}) << framing << got;
                 EXPECT_EQ(got.find("tazel_morvish_"), std::string::npos) << framing;
             }
         }},
        {"two lengths, or a length with a transfer coding: 400",
         [](int port, const std::function<void()>& meanwhile) {
             // Conflicting framing in both orders, with each method: every combination must get a
             // single 400, and the trailing "hello" is never answered.
             for (std::string framing : {"Content-Length: 0\r\nContent-Length: 5\r\n",
                                         "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n",
                                         "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n"}) {
                 for (std::string method : {"GET", "POST"}) {
                     Sockets s;
                     const int fd = s.Open(port);
                     Send(fd, method + " / HTTP/1.1\r\nHost: x\r\n" + framing + "\r\nhello");
                     meanwhile();
                     EXPECT_EQ(Statuses(Read_Until_Closed(fd, 3s)), std::vector<int>{400})
                         << method << ' ' << framing;
                 }
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        bool answered = false;
        // The callback checks the control and marks that the case reached its worst point, so a
        // case that never calls it fails below.
        c.Run(port, [&] {
            Expect_Control_Answered(c.Name);
            answered = true;
        });
        EXPECT_TRUE(answered);
        Expect_Control_Answered("after: " + c.Name);
    }
    // VmRSS is the memory the server holds now and VmHWM its peak over its life, both in KiB. The
    // bounds below are 32 MiB of growth and a 256 MiB peak.
    const long rss_after = Status_Kib(server->Pid(), "VmRSS:");
    const long peak = Status_Kib(server->Pid(), "VmHWM:");
    // Every case together costs the server no more than a few megabytes for good, and its
    // peak stays far from what one of them made of the old server (over a gigabyte).
    EXPECT_LT(rss_after - rss_before, 32 * 1024) << rss_before << " KiB before";
    EXPECT_LT(peak, 256 * 1024) << "VmHWM KiB";
    std::cout << "VmRSS " << rss_before << " KiB before, " << rss_after << " KiB after, VmHWM "
              << peak << " KiB\n";
}

// SIGTERM must end the server with status 0 in under 2 s while 16 unfinished heads, 300 idle
// sockets and 6 unread exports are open. The wait itself allows 5 s, so a slow end shows up as a
// time rather than a hang.
TEST_F(Web_Hostile, Ends_Within_Two_Seconds_Of_SIGTERM_Whatever_Its_Clients_Do) {
    Start();
    Sockets s;
    for (int i = 0; i < 16; ++i)
        Send(s.Open(port), "GET / HTTP/1.1\r\nX-Slow: ");
    for (int i = 0; i < 300; ++i)
        s.Open(port);
    // Exports that nobody reads: their answers rest on full sockets.
    for (int i = 0; i < 6; ++i)
        Send(s.Open(port), "GET /export/records.csv HTTP/1.1\r\nHost: x\r\n\r\n");
    // Half a second for the server to take the connections and start the exports before the
    // signal.
    std::this_thread::sleep_for(500ms);
    const auto start = Clock::now();
    server->Signal(SIGTERM);
    EXPECT_EQ(server->Wait_Until(start + 5s), 0);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_LT(took, 2s);
    std::cout << "ended " << took.count() << " ms after SIGTERM\n";
}

} // namespace
} // namespace tazel
