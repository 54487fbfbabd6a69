// The web server as its clients see it, over the network on loopback: each answer asked as a
// browser asks (with gzip, deflate, br and zstd offered) against the same answer plain, a
// year's records CSV, 100 clients polling /api/live, and the server's memory before and after a
// ten-year range and a year's CSV, with its peak. Run on the built web program and, given
// --baseline PROGRAM, on another (the history program of an earlier build) in the same run.
//
//   web_serve_bench [--baseline PROGRAM] [--seconds N]
#include "child_process.h"
#include "http_client.h"
#include "ten_year_logs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <netinet/tcp.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tazel::testing::Child;
using tazel::testing::Http_Exchange;

constexpr const char* Browser_Encoding = "Accept-Encoding: gzip, deflate, br, zstd\r\n";

// Reads one field of /proc/PID/status, which the kernel gives in kB: `field` includes its colon,
// the next character is skipped, and stol passes the spaces and stops at " kB", so "VmRSS:
// 123456 kB" gives 123456. It returns -1 when no line starts with the field.
long Status_Kib(pid_t pid, std::string_view field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field))
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Owns one running web program. The constructor returns only once every log is read, and the
// destructor sends SIGTERM and waits up to 30 s, so a server's memory and work end with its scope.
struct Server {
    std::unique_ptr<Child> Process;
    int Port = 0;

    Server(const std::string& program, const fs::path& dir) {
        Process = std::make_unique<Child>(
            std::vector<std::string>{program, dir.string(), "--serve", "127.0.0.1:0"},
            Child::Options{.pipe_stdout = true, .environment = {"QT_QPA_PLATFORM=", "DISPLAY="}});
        // Given port 0, the program picks its own port and prints it as its first line of output;
        // no line within 20 s throws.
        const auto line = Process->Read_Line(Clock::now() + std::chrono::seconds(20));
        if (!line)
            throw std::runtime_error(program + " did not start");
        Port = std::stoi(*line);
        // Every log read: the metrics wait for it.
        Get("/metrics", "", std::chrono::seconds(300));
    }
    ~Server() {
        Process->Signal(SIGTERM);
        Process->Wait_Until(Clock::now() + std::chrono::seconds(30));
    }
    // Each call opens a fresh connection and asks it to close. Each header in `headers` must end
    // in "\r\n" of its own, since the blank line that ends the request follows directly.
    tazel::testing::Http_Answer Get(const std::string& target, const std::string& headers = "",
                                    std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return Http_Exchange(Port,
                             "GET " + target +
                                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers +
                                 "\r\n",
                             limit);
    }
};

// Asks `runs` times in turn and takes the middle time after sorting: index 2 of 5, or the only one
// of 1. The first answer that is not 200 stops the runs and returns that request's time negated,
// which the caller prints as its absolute value marked as cut.
double Median_Seconds(Server& server, const std::string& target, const std::string& headers,
                      int runs, std::chrono::milliseconds limit) {
    std::vector<double> took;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        const auto answer = server.Get(target, headers, limit);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (answer.Status != 200)
            return -seconds; // cut short: at least this long
        took.push_back(seconds);
    }
    std::sort(took.begin(), took.end());
    return took[took.size() / 2];
}

// 100 clients on kept-alive connections, each asking for /api/live again as soon as it has
// the answer.
struct Load {
    double Per_Second = 0;
    double P99_Ms = 0;
    long Errors = 0;
};

// Each thread writes only its own latency vector, and the error count is atomic, so no lock is
// taken. The threads are joined as the inner block ends, before the vectors are merged.
Load Poll_Live(int port, int clients, double seconds) {
    std::atomic<long> errors = 0;
    std::vector<std::vector<float>> latencies(static_cast<size_t>(clients));
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    {
        std::vector<std::jthread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                auto& mine = latencies[size_t(c)];
                int fd = -1;
                std::string buffer;
                char chunk[8192];
                const std::string request = "GET /api/live HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
                while (Clock::now() < end) {
                    if (fd < 0) {
                        // A connection is opened on the first pass, after an error, or after the
                        // server closed one; a failed connect counts an error and is tried again
                        // at once until `end`.
                        fd = tazel::testing::Connect_Loopback(port);
                        if (fd < 0) {
                            ++errors;
                            continue;
                        }
                        // Without this, the small request may wait in the kernel for the
                        // acknowledgement of the previous one, and the latencies would measure
                        // that wait.
                        int yes = 1;
                        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                        buffer.clear();
                    }
                    const auto start = Clock::now();
                    bool ok = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                              ssize_t(request.size());
                    size_t whole = 0;
                    // Reads until one whole answer is buffered. Only answers with a Content-Length
                    // in their head are understood; any other answer counts as an error. Bytes
                    // past `whole` stay in `buffer` as the start of the next answer.
                    while (ok) {
                        const size_t head = buffer.find("\r\n\r\n");
                        if (head != std::string::npos) {
                            const size_t at = buffer.find("Content-Length: ");
                            if (at == std::string::npos || at > head) {
                                ok = false;
                                break;
                            }
                            // 16 is the length of "Content-Length: "; stoul stops at the "\r"
                            // after the digits. With "Content-Length: 120" and the head ending at
                            // 80, `whole` is 80 + 4 + 120 = 204.
                            whole = head + 4 + std::stoul(buffer.substr(at + 16));
                            if (buffer.size() >= whole)
                                break;
                        }
                        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                        if (n <= 0)
                            ok = false;
                        else
                            buffer.append(chunk, size_t(n));
                    }
                    // A broken connection or any status other than 200 counts one error and drops
                    // the connection, with whatever was buffered for it.
                    if (!ok || !buffer.starts_with("HTTP/1.1 200")) {
                        ++errors;
                        ::close(fd);
                        fd = -1;
                        continue;
                    }
                    // Only this answer's own bytes are searched, so a later answer already in the
                    // buffer cannot close the connection early.
                    const bool closing =
                        buffer.substr(0, whole).find("Connection: close") != std::string::npos;
                    buffer.erase(0, whole);
                    mine.push_back(
                        std::chrono::duration<float, std::milli>(Clock::now() - start).count());
                    if (closing) {
                        ::close(fd);
                        fd = -1;
                    }
                }
                if (fd >= 0)
                    ::close(fd);
            });
    }
    std::vector<float> all;
    for (const auto& mine : latencies)
        all.insert(all.end(), mine.begin(), mine.end());
    std::sort(all.begin(), all.end());
    Load load;
    load.Errors = errors;
    // Requests per second counts only the answers that came back whole. The p99 is the element at
    // size * 99 / 100: of 50,000 answers, the one at index 49,500.
    if (!all.empty()) {
        load.Per_Second = double(all.size()) / seconds;
        load.P99_Ms = all[all.size() * 99 / 100];
    }
    return load;
}

// The one year and the ten years run on separate servers, each stopped as its block ends, so the
// ten years' memory figures start from a process that has read only them.
void Measure(const std::string& name, const std::string& program, double seconds) {
    const auto& dirs = tazel::bench::The_Directories();
    std::printf("\n== %s (%s)\n", name.c_str(), program.c_str());
    {
        Server server(program, dirs.One_Year);
        const std::string last = tazel::bench::Last_Day;
        const std::string targets[] = {
            "/",
            "/api/live",
            "/api/days",
            "/metrics",
            "/api/day/" + last,
            "/assets/chart.js",
            "/api/range?from=2022-01-01&to=2022-12-31",
            "/export/events.csv",
            "/export/records.csv?from=2022-12-01&to=2022-12-31",
        };
        std::printf("%-52s %10s %10s %7s\n", "one year's logs: answer", "plain s", "browser s",
                    "ratio");
        const auto limit = std::chrono::seconds(20);
        for (const auto& target : targets) {
            // The ratio is the browser time over the plain time; above 1, the encoded answer took
            // longer.
            const double plain = Median_Seconds(server, target, "", 5, limit);
            const double browser = Median_Seconds(server, target, Browser_Encoding, 5, limit);
            std::printf("%-52s %10.4f %10.4f %7.2f%s\n", target.c_str(), plain, std::abs(browser),
                        std::abs(browser) / plain, browser < 0 ? " (cut at the limit)" : "");
        }
        // The whole year's CSV is asked three times with a 60 s limit, but only once with the
        // browser's header, within 20 s.
        const double year_csv =
            Median_Seconds(server, "/export/records.csv", "", 3, std::chrono::seconds(60));
        const double year_csv_browser =
            Median_Seconds(server, "/export/records.csv", Browser_Encoding, 1, limit);
        std::printf("%-52s %10.4f %10.4f %7.2f%s\n", "/export/records.csv (the year)", year_csv,
                    std::abs(year_csv_browser), std::abs(year_csv_browser) / year_csv,
                    year_csv_browser < 0 ? " (cut at the limit)" : "");
        const Load load = Poll_Live(server.Port, 100, seconds);
        std::printf("100 clients polling /api/live for %.0f s: %.0f requests/s, p99 %.2f ms, "
                    "%ld errors\n",
                    seconds, load.Per_Second, load.P99_Ms, load.Errors);
    }
    {
        Server server(program, dirs.Ten_Years);
        const pid_t pid = server.Process->Pid();
        // Taken once the constructor has waited for the metrics, so every log is already read.
        const long before = Status_Kib(pid, "VmRSS:");
        const auto limit = std::chrono::seconds(120);
        // No span is given, so the answer covers the whole range of the logs.
        const auto range = server.Get("/api/range", "", limit);
        const auto csv = server.Get("/export/records.csv?from=2022-01-01&to=2022-12-31", "", limit);
        // Half a second passes after the answers before the resident size is read again.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const long after = Status_Kib(pid, "VmRSS:");
        std::printf("ten years' logs: VmRSS %ld MB before, %ld MB after the ten-year range (%zu "
                    "bytes, %d) and a year's CSV (%zu bytes, %d): %.2fx; VmHWM %ld MB\n",
                    before / 1024, after / 1024, range.Body.size(), range.Status, csv.Body.size(),
                    csv.Status, double(after) / double(before), Status_Kib(pid, "VmHWM:") / 1024);
    }
}

} // namespace

// Arguments are read in pairs: an unknown flag is skipped with its value, and a last argument
// without a value is ignored. The baseline is measured first, so its figures print above this
// build's.
int main(int argc, char** argv) {
    std::string baseline;
    double seconds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--baseline") == 0)
            baseline = argv[i + 1];
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::stod(argv[i + 1]);
    }
    if (!baseline.empty())
        Measure("baseline", baseline, seconds);
    Measure("this build", TAZEL_WEB_PROGRAM, seconds);
    return 0;
}
