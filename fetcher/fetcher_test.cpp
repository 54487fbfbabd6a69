#include "exchange_files.h"
#include "page_simulation.h"
#include "testing/temp_dir.h"
#include "wind_fetch.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tazel {
namespace {

using namespace std::chrono_literals;
using testing::Temp_Dir;

// --- Wind_Fetch with a fake network -------------------------------------------------------

struct Fake_Run {
    std::vector<Status_Colour> statuses;
    std::string shown_url;
    bool fetched = false;
    std::string web_file_during_fetch;
    std::string url_box_during_fetch;
};

TEST(Wind_Fetch, Erases_First_Then_Writes_What_The_Fetch_Returned) {
    using enum Status_Colour;
    const std::string url = "http://127.0.0.1:9/page.html";
    const std::string old_page = Fetched_Web_File_Bytes(url, "<old page>\r\n");
    struct Case {
        const char* name;
        std::optional<std::string> url_file; // nothing: no URL file
        std::optional<std::string> body;     // nothing: the fetch throws
        std::string web_file;                // afterwards
        Fetch_Outcome outcome;
        bool fetches;
        bool dir_missing = false;
    };
    const std::string erased = Erased_Web_File_Bytes();
    const std::string body = "<p>\"a\"\r\nb\nc\r\n";
    const Case cases[] = {
        {"page with its own line ends", url + "\r\n", body, Fetched_Web_File_Bytes(url, body),
         Fetch_Outcome::Page, true},
        {"only line 1 of the URL file", url + "\r\nhttp://elsewhere\r\n", "x",
         Fetched_Web_File_Bytes(url, "x"), Fetch_Outcome::Page, true},
        {"empty body", url + "\r\n", "", Fetched_Web_File_Bytes(url, ""), Fetch_Outcome::Empty_Page,
         true},
        {"fetch fails", url + "\r\n", std::nullopt, erased, Fetch_Outcome::Failed, true},
        {"no URL file", std::nullopt, "x", erased, Fetch_Outcome::Failed, false},
        {"web file cannot be written", url + "\r\n", "x", "", Fetch_Outcome::Failed, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Temp_Dir temp;
        std::filesystem::path dir = c.dir_missing ? temp / "missing" : temp.Path();
        if (c.url_file && !c.dir_missing)
            temp.Write(Url_File_Name, *c.url_file);
        if (!c.dir_missing)
            temp.Write(Web_File_Name, old_page);

        Fake_Run run;
        Fetch_View view{[&](Status_Colour s) { run.statuses.push_back(s); },
                        [&](const std::string& shown) { run.shown_url = shown; }};
        auto http_get = [&](const std::string& address) -> std::string {
            run.fetched = true;
            EXPECT_EQ(address, url);
            run.web_file_during_fetch = temp.Read(Web_File_Name);
            run.url_box_during_fetch = run.shown_url;
            if (!c.body)
                throw std::runtime_error("connection refused");
            return *c.body;
        };

        EXPECT_EQ(Wind_Fetch(dir, http_get, view), c.outcome);
        // The status box shows work under way first, then green for a page and red otherwise.
        const std::vector<Status_Colour> statuses{Window_Background,
                                                  c.outcome == Fetch_Outcome::Page ? Green : Red};
        EXPECT_EQ(run.statuses, statuses);
        EXPECT_EQ(run.fetched, c.fetches);
        if (run.fetched) {
            EXPECT_EQ(run.web_file_during_fetch, erased);
            EXPECT_EQ(run.url_box_during_fetch, url);
        }
        if (c.dir_missing)
            EXPECT_FALSE(std::filesystem::exists(dir));
        else
            EXPECT_EQ(temp.Read(Web_File_Name), c.web_file);
    }
}

// --- The real programs ----------------------------------------------------------------------

// A program started with fork and exec, killed if it is still running when the test ends.
class Child {
public:
    Child(std::vector<std::string> argv, const std::filesystem::path& dir, bool pipe_stdout) {
        // Everything the child needs is built before the fork: between fork and exec it may
        // only make system calls.
        std::vector<std::string> env_strings{"QT_QPA_PLATFORM=offscreen",
                                             // A proxy in the environment must not take loopback
                                             // fetches elsewhere; this one would refuse them.
                                             "http_proxy=http://127.0.0.1:9",
                                             "HTTP_PROXY=http://127.0.0.1:9"};
        for (char** e = environ; *e != nullptr; ++e) {
            std::string_view entry = *e;
            if (!entry.starts_with("QT_QPA_PLATFORM=") && !entry.starts_with("http_proxy=") &&
                !entry.starts_with("HTTP_PROXY="))
                env_strings.emplace_back(entry);
        }
        std::vector<char*> args, env;
        for (std::string& arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        for (std::string& entry : env_strings)
            env.push_back(entry.data());
        env.push_back(nullptr);
        std::string work_dir = dir.string();

        int out[2] = {-1, -1};
        if (pipe_stdout && ::pipe(out) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0)
            throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            if (pipe_stdout) {
                ::dup2(out[1], STDOUT_FILENO);
                ::close(out[0]);
                ::close(out[1]);
            }
            if (::chdir(work_dir.c_str()) != 0)
                ::_exit(126);
            ::execve(args[0], args.data(), env.data());
            ::_exit(127);
        }
        if (pipe_stdout) {
            ::close(out[1]);
            out_ = out[0];
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            ::close(out_);
    }

    // The exit status, or nothing when the program is still running at the deadline.
    std::optional<int> Wait_Until(std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            int status = 0;
            pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() >= deadline)
                return std::nullopt;
            std::this_thread::sleep_for(20ms);
        }
    }

    void Signal(int signal_number) { ::kill(pid_, signal_number); }

    // The first line the program writes to its standard output.
    std::string First_Line(std::chrono::milliseconds limit) {
        std::string line;
        char c = 0;
        pollfd ready{out_, POLLIN, 0};
        while (::poll(&ready, 1, static_cast<int>(limit.count())) == 1 &&
               ::read(out_, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

std::unique_ptr<Child> Start_Page_Server(const std::vector<std::string>& options, int& port) {
    std::vector<std::string> argv{TAZEL_PAGE_SERVER_PROGRAM, "--port", "0"};
    argv.insert(argv.end(), options.begin(), options.end());
    auto server = std::make_unique<Child>(argv, std::filesystem::temp_directory_path(), true);
    port = std::stoi(server->First_Line(10s));
    return server;
}

int Closed_Port() {
    int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(sock, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(sock);
    return ntohs(address.sin_port);
}

constexpr const char* Page_Path = "/content/cdr/html/real_time_system_conditions.html";
constexpr const char* Start_Time = "2013-01-04 14:05:30";
constexpr std::uint64_t Seed = 7;

class Fetcher_Program : public ::testing::Test {
protected:
    // One server for the suite, its clock stopped so that every page it sends is known here.
    static void SetUpTestSuite() {
        server_ = Start_Page_Server({"--start", Start_Time, "--speed", "0", "--seed", "7"}, port_);
    }
    static void TearDownTestSuite() { server_.reset(); }

    static std::string Url(const std::string& query = "") {
        return "http://127.0.0.1:" + std::to_string(port_) + Page_Path + query;
    }

    static inline std::unique_ptr<Child> server_;
    static inline int port_ = 0;
};

TEST_F(Fetcher_Program, Leaves_The_Expected_Web_File_And_Exits) {
    const std::string page = Simulated_Page(*Parse_Civil_Time(Start_Time), Seed);
    std::string lf_page;
    for (std::size_t i = 0; i < page.size(); ++i)
        if (page[i] != '\r')
            lf_page += page[i];
    const std::string erased = Erased_Web_File_Bytes();
    const std::string closed = "http://127.0.0.1:" + std::to_string(Closed_Port()) + Page_Path;

    struct Case {
        std::string name;
        std::optional<std::string> url_file; // nothing: no URL file
        std::string web_file;
        int exit_code;
        bool runs_to_the_limit = false; // the fetch lasts the whole request time limit
    };
    const std::vector<Case> cases = {
        {"answer after 15 s", Url("?fault=slow") + "\r\n", erased, 1, true},
        {"a byte a second", Url("?fault=trickle") + "\r\n", erased, 1, true},
        {"normal page", Url() + "\r\n", Fetched_Web_File_Bytes(Url(), page), 0},
        {"LF line ends kept", Url("?fault=lf") + "\r\n",
         Fetched_Web_File_Bytes(Url("?fault=lf"), lf_page), 0},
        {"error page is a page", Url("?fault=status500") + "\r\n",
         Fetched_Web_File_Bytes(Url("?fault=status500"), std::string(Server_Error_Page)), 0},
        {"empty body", Url("?fault=empty") + "\r\n",
         Fetched_Web_File_Bytes(Url("?fault=empty"), ""), 1},
        {"no URL file", std::nullopt, erased, 1},
        {"empty URL", "\r\n", erased, 1},
        {"other scheme", "ftp://127.0.0.1/x\r\n", erased, 1},
        {"not a URL", "not a url\r\n", erased, 1},
        {"closed port", closed + "\r\n", erased, 1},
        {"connection dropped", Url("?fault=drop") + "\r\n", erased, 1},
        {"20 MiB with length", Url("?fault=huge") + "\r\n", erased, 1},
        {"20 MiB chunked", Url("?fault=huge_chunked") + "\r\n", erased, 1},
    };

    struct Run {
        std::unique_ptr<Temp_Dir> dir;
        std::unique_ptr<Child> fetcher;
        std::chrono::steady_clock::time_point started;
    };
    std::vector<Run> runs(cases.size());
    auto start = [&](std::size_t i) {
        const Case& c = cases[i];
        auto dir = std::make_unique<Temp_Dir>();
        if (c.url_file)
            dir->Write(Url_File_Name, *c.url_file);
        // A page left by an earlier run must not survive a failed fetch.
        dir->Write(Web_File_Name, Fetched_Web_File_Bytes("old", "<old page>\r\n"));
        auto started = std::chrono::steady_clock::now();
        auto fetcher = std::make_unique<Child>(std::vector<std::string>{TAZEL_FETCHER_PROGRAM},
                                               dir->Path(), false);
        runs[i] = {std::move(dir), std::move(fetcher), started};
    };
    // Every case runs at once in its own directory: the slow ones each take the whole request
    // time limit, and one after another they would take minutes. Those start first, and the
    // rest only once they have begun to fetch (their web file reads "ERASED"), so that a dozen
    // programs loading at once on a small machine do not eat into their time bound.
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (cases[i].runs_to_the_limit)
            start(i);
    for (const Run& run : runs)
        while (run.dir && run.dir->Read(Web_File_Name) != erased &&
               std::chrono::steady_clock::now() < run.started + 5s)
            std::this_thread::sleep_for(20ms);
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (!cases[i].runs_to_the_limit)
            start(i);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // One second to the first tick, the ten-second request limit, and room to start and stop.
        std::optional<int> exit_code = runs[i].fetcher->Wait_Until(runs[i].started + 12s);
        ASSERT_TRUE(exit_code.has_value()) << "still running 12 s after its start";
        EXPECT_EQ(*exit_code, cases[i].exit_code);
        EXPECT_EQ(runs[i].dir->Read(Web_File_Name), cases[i].web_file);
    }
}

TEST(Page_Server, Stops_On_SIGTERM_While_Trickling_An_Answer) {
    int port = 0;
    std::unique_ptr<Child> server = Start_Page_Server({}, port);

    int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    ASSERT_EQ(::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::string request =
        std::string("GET ") + Page_Path + "?fault=trickle HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(::send(sock, request.data(), request.size(), 0),
              static_cast<ssize_t>(request.size()));
    char headers[256];
    ASSERT_GT(::recv(sock, headers, sizeof headers, 0), 0) << "the answer never began";

    server->Signal(SIGTERM);
    EXPECT_EQ(server->Wait_Until(std::chrono::steady_clock::now() + 5s), 0);
    ::close(sock);
}

} // namespace
} // namespace tazel
