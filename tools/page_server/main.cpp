// Tazel_Page_Server: serves simulated system-conditions pages on the loopback interface, for the
// demo and for the fetcher's tests, with faults on request (?fault=slow, trickle, empty,
// status500, huge, huge_chunked, lf, drop, garbage).
#include "page_simulation.h"
#include "stop_signals.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr const char* Page_Path = TAZEL_PAGE_PATH;
constexpr std::size_t Huge_Body_Bytes = 20u << 20;
// Slow and trickling answers each hold a worker for many seconds; the pool must leave room for
// the ordinary requests that arrive meanwhile.
constexpr std::size_t Worker_Threads = 16;

struct Options {
    int Port = 8080;
    std::optional<std::int64_t> Start;
    double Speed = 1.0;
    std::uint64_t Seed = 1;
};

constexpr const char* Usage_Text =
    "usage: Tazel_Page_Server [--port N] [--start \"YYYY-MM-DD HH:MM:SS\"] [--speed K] [--seed N]\n"
    "\n"
    "Serves simulated system-conditions pages on 127.0.0.1 for the monitor's demo and tests.\n"
    "  --port N    listen on port N, 0 to 65535 (default 8080; 0 takes a free one); the port is\n"
    "              printed alone on the first line of the standard output\n"
    "  --start T   the simulated clock starts at T (default: the local time now)\n"
    "  --speed K   K simulated seconds pass every real second, K >= 0 (default 1; 0 stops it)\n"
    "  --seed N    the seed of the simulated readings, a whole number >= 0 (default 1)\n"
    "A page address may ask for a fault: ?fault=slow, trickle, empty, status500, huge,\n"
    "huge_chunked, lf, drop or garbage. Exit status: 0 stopped by a signal, 1 the port cannot be\n"
    "had, 2 bad usage.\n";

// Why the command line cannot be used, one line, as the user typed it.
struct Usage_Error {
    std::string Why;
};

Options Parse_Options(int argc, char** argv, bool& help) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            help = true;
            return options;
        }
        if (name != "--port" && name != "--start" && name != "--speed" && name != "--seed")
            throw Usage_Error{"unknown option '" + name + "'"};
        if (i + 1 >= argc)
            throw Usage_Error{name + " needs a value"};
        const std::string value = argv[++i];
        auto bad = [&](const char* wanted) {
            return Usage_Error{name + " '" + value + "': not " + wanted};
        };
        try {
            std::size_t used = 0;
            if (name == "--port") {
                const int port = std::stoi(value, &used);
                if (used != value.size() || port < 0 || port > 65535)
                    throw bad("a port number from 0 to 65535");
                options.Port = port;
            } else if (name == "--start") {
                options.Start = tazel::Parse_Civil_Time(value);
                if (!options.Start)
                    throw bad("a time as \"YYYY-MM-DD HH:MM:SS\"");
            } else if (name == "--speed") {
                options.Speed = std::stod(value, &used);
                if (used != value.size() || !(options.Speed >= 0.0 && options.Speed < 1e9))
                    throw bad("a speed from 0 to 1e9 simulated seconds a second");
            } else {
                if (value.empty() || value[0] == '-')
                    throw bad("a whole number of 0 or more");
                options.Seed = std::stoull(value, &used);
                if (used != value.size())
                    throw bad("a whole number of 0 or more");
            }
        } catch (const std::logic_error&) {
            // What std::sto* throw for text that is no number, or one out of range.
            throw bad(name == "--port"    ? "a port number from 0 to 65535"
                      : name == "--speed" ? "a speed from 0 to 1e9 simulated seconds a second"
                                          : "a whole number of 0 or more");
        }
    }
    return options;
}

// The wall clock as the user's calendar shows it, zone dropped: simulated time has no zone.
std::int64_t Local_Now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return tazel::Civil_Epoch_Seconds(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                      static_cast<unsigned>(local.tm_mday), local.tm_hour,
                                      local.tm_min, local.tm_sec);
}

class Simulated_Clock {
public:
    Simulated_Clock(std::int64_t start, double speed)
        : start_(start), speed_(speed), origin_(std::chrono::steady_clock::now()) {}
    std::int64_t Now() const {
        std::chrono::duration<double> real = std::chrono::steady_clock::now() - origin_;
        return start_ + static_cast<std::int64_t>(real.count() * speed_);
    }

private:
    std::int64_t start_;
    double speed_;
    std::chrono::steady_clock::time_point origin_;
};

// Long answers wait on this instead of sleeping, so that SIGTERM ends them at once and the
// server's shutdown, which joins every worker, is not held up for minutes.
class Stop_Signal {
public:
    void Raise() {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    bool Raised() {
        std::lock_guard lock(mutex_);
        return stopping_;
    }
    // False when the server began to stop during the wait.
    template <class Duration> bool Wait(Duration duration) {
        std::unique_lock lock(mutex_);
        return !changed_.wait_for(lock, duration, [this] { return stopping_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
};

// httplib gives a handler no hold on its connection, and every way of answering sends a status
// line first. To close without a word, find the connection's socket by its two ports among this
// process's descriptors and shut it down; httplib then fails to write and closes it itself.
// Shutting down (not closing) cannot disturb a descriptor another thread might reuse.
bool Shut_Down_Connection(const httplib::Request& req) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in local{}, peer{};
        socklen_t local_size = sizeof local, peer_size = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0 ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0 ||
            local.sin_family != AF_INET)
            continue;
        if (ntohs(local.sin_port) == req.local_port && ntohs(peer.sin_port) == req.remote_port)
            return ::shutdown(fd, SHUT_RDWR) == 0;
    }
    return false;
}

// httplib takes a route as a regular expression; every character of the path stands for itself.
std::string Route_Pattern(std::string_view path) {
    constexpr std::string_view Regex_Characters = R"(\^$.|?*+()[]{})";
    std::string pattern;
    for (char c : path) {
        if (Regex_Characters.find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

std::string With_Lf_Line_Ends(const std::string& page) {
    std::string lf;
    lf.reserve(page.size());
    for (std::size_t i = 0; i < page.size(); ++i)
        if (!(page[i] == '\r' && i + 1 < page.size() && page[i + 1] == '\n'))
            lf += page[i];
    return lf;
}

std::string Garbage_Bytes() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string bytes(2048 + random() % 4096, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// A block of repeated page text, enough to fill a huge answer quickly.
std::string Filler_Block(const std::string& page) {
    std::string block;
    while (block.size() < (64u << 10))
        block += page;
    return block;
}

void Answer_Page_Request(const httplib::Request& req, httplib::Response& res,
                         const Simulated_Clock& clock, std::uint64_t seed, Stop_Signal& stop) {
    std::string fault = req.has_param("fault") ? req.get_param_value("fault") : "";
    std::string page = tazel::Simulated_Page(clock.Now(), seed);
    constexpr const char* Html = "text/html";

    if (fault.empty() || fault == "lf") {
        res.set_content(fault.empty() ? page : With_Lf_Line_Ends(page), Html);
    } else if (fault == "slow") {
        if (!stop.Wait(15s)) {
            res.status = 503;
            return;
        }
        res.set_content(tazel::Simulated_Page(clock.Now(), seed), Html);
    } else if (fault == "trickle") {
        res.set_chunked_content_provider(
            Html, [page, &stop](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= page.size()) {
                    sink.done();
                    return true;
                }
                return sink.write(page.data() + offset, 1) && stop.Wait(1s);
            });
    } else if (fault == "empty") {
        res.set_content("", Html);
    } else if (fault == "status500") {
        res.status = 500;
        res.set_content(std::string(tazel::Server_Error_Page), Html);
    } else if (fault == "huge" || fault == "huge_chunked") {
        auto block = std::make_shared<std::string>(Filler_Block(page));
        if (fault == "huge") {
            res.set_content_provider(
                Huge_Body_Bytes, Html,
                [block, &stop](std::size_t, std::size_t length, httplib::DataSink& sink) {
                    return !stop.Raised() &&
                           sink.write(block->data(), std::min(length, block->size()));
                });
        } else {
            res.set_chunked_content_provider(
                Html, [block, &stop](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= Huge_Body_Bytes) {
                        sink.done();
                        return true;
                    }
                    std::size_t length = std::min(Huge_Body_Bytes - offset, block->size());
                    return !stop.Raised() && sink.write(block->data(), length);
                });
        }
    } else if (fault == "drop") {
        if (!Shut_Down_Connection(req))
            std::fputs("page server: could not find the connection to drop\n", stderr);
    } else if (fault == "garbage") {
        res.set_content(Garbage_Bytes(), "application/octet-stream");
    } else {
        res.status = 400;
        res.set_content("unknown fault\n", "text/plain");
    }
}

} // namespace

int main(int argc, char** argv) {
    std::optional<Options> options;
    bool help = false;
    try {
        options = Parse_Options(argc, argv, help);
    } catch (const Usage_Error& e) {
        std::fprintf(stderr, "Tazel_Page_Server: %s (--help gives the usage)\n", e.Why.c_str());
        return 2;
    }
    if (help) {
        std::fputs(Usage_Text, stdout);
        return 0;
    }

    // Before any thread starts: the signals reach only the waiting thread below.
    const sigset_t stop_signals = tazel::Block_Stop_Signals();

    Simulated_Clock clock(options->Start.value_or(Local_Now()), options->Speed);
    std::uint64_t seed = options->Seed;
    Stop_Signal stop;

    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(Worker_Threads); };
    server.set_keep_alive_timeout(2);
    server.set_keep_alive_max_count(100);
    // httplib writes the head and the body of an answer separately; with Nagle's algorithm the
    // body then waits for the client's delayed acknowledgement, 40 ms on every kept-alive request.
    server.set_tcp_nodelay(true);
    // httplib's default shares the port (SO_REUSEPORT), so a second server on 8080 would start
    // without complaint and take half the requests. Reusing only a closing port's address lets
    // a restart bind at once and a clash fail as it should.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        std::string line = req.remote_addr + ":" + std::to_string(req.remote_port) + " " +
                           req.method + " " + req.target + "\n";
        std::fputs(line.c_str(), stderr);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.Get(Route_Pattern(Page_Path), [&](const httplib::Request& req, httplib::Response& res) {
        Answer_Page_Request(req, res, clock, seed, stop);
    });

    int port = options->Port;
    if (port == 0) {
        port = server.bind_to_any_port("127.0.0.1");
    } else if (!server.bind_to_port("127.0.0.1", port)) {
        port = -1;
    }
    if (port <= 0) {
        std::fprintf(stderr, "page server: cannot listen on 127.0.0.1:%d\n", options->Port);
        return 1;
    }
    // Whoever started the server reads the port from this first line.
    std::printf("%d\n", port);
    std::fflush(stdout);
    std::fprintf(stderr, "page server: http://127.0.0.1:%d%s\n", port, Page_Path);

    std::thread([&server, &stop, stop_signals] {
        int signal_number = 0;
        sigwait(&stop_signals, &signal_number);
        stop.Raise();
        server.stop();
    }).detach();

    server.listen_after_bind();
    return 0;
}
