#include "exchange_files.h"
#include "page_simulation.h"
#include "testing/child_process.h"
#include "testing/page_address.h"
#include "testing/start_page_server.h"
#include "testing/temp_dir.h"
#include "wind_fetch.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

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
        std::string reason; // what the reason says; empty: there is none
        bool dir_missing = false;
        int status = 200;
        const char* status_text = "OK";
    };
    const std::string erased = Erased_Web_File_Bytes();
    const std::string body = "<p>\"a\"\r\nb\nc\r\n";
    const Case cases[] = {
        {"page with its own line ends", url + "\r\n", body, Fetched_Web_File_Bytes(url, body),
         Fetch_Outcome::Page, true, ""},
        {"only line 1 of the URL file", url + "\r\nhttp://elsewhere\r\n", "x",
         Fetched_Web_File_Bytes(url, "x"), Fetch_Outcome::Page, true, ""},
        {"empty body", url + "\r\n", "", Fetched_Web_File_Bytes(url, ""), Fetch_Outcome::Empty_Page,
         true, "an empty answer (HTTP 200 OK) from " + url},
        {"error page", url + "\r\n", "x", Fetched_Web_File_Bytes(url, "x"),
         Fetch_Outcome::Error_Page, true, "HTTP 503 Service Unavailable from " + url, false, 503,
         "Service Unavailable"},
        {"empty error page", url + "\r\n", "", Fetched_Web_File_Bytes(url, ""),
         Fetch_Outcome::Empty_Page, true, "HTTP 404 Not Found from " + url, false, 404,
         "Not Found"},
        {"fetch fails", url + "\r\n", std::nullopt, erased, Fetch_Outcome::Failed, true,
         "connection refused"},
        {"no URL file", std::nullopt, "x", erased, Fetch_Outcome::Failed, false,
         "cannot read the URL file: No such file or directory"},
        {"web file cannot be written", url + "\r\n", "x", "", Fetch_Outcome::Failed, false,
         "cannot write the web file: No such file or directory", true},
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
        auto http_get = [&](const std::string& address) -> Http_Answer {
            run.fetched = true;
            EXPECT_EQ(address, url);
            run.web_file_during_fetch = temp.Read(Web_File_Name);
            run.url_box_during_fetch = run.shown_url;
            if (!c.body)
                throw std::runtime_error("connection refused");
            return Http_Answer(*c.body, c.status, c.status_text);
        };

        const Fetch_Result result = Wind_Fetch(dir, http_get, view);
        EXPECT_EQ(result.Outcome, c.outcome);
        EXPECT_EQ(result.Reason, c.reason);
        // The status box shows work under way first, then green for a page and red otherwise.
        const bool has_body = c.body && !c.body->empty() && !c.dir_missing && c.url_file;
        const std::vector<Status_Colour> statuses{Window_Background, has_body ? Green : Red};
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

// No screen, and a proxy in the environment that would refuse every fetch: a proxy must not
// take loopback fetches elsewhere.
const std::vector<std::string> Fetcher_Environment = {
    "QT_QPA_PLATFORM=offscreen", "http_proxy=http://127.0.0.1:9", "HTTP_PROXY=http://127.0.0.1:9"};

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

// Asked about its arguments, the fetcher answers without fetching or writing a file.
TEST(Fetcher_Program_Usage, Help_Or_A_Usage_Error_Writes_No_File) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out; // the start of the standard output
        std::string err; // found in the standard error; empty: nothing there
    } cases[] = {
        {{"--help"}, 0, "usage: Tazel_Morvish_2 [--help]\n", ""},
        {{"-h"}, 0, "usage: Tazel_Morvish_2 [--help]\n", ""},
        {{"--url", "x"},
         2,
         "",
         "Tazel_Morvish_2: takes no arguments, got '--url'; the monitor starts it without any "
         "(--help gives the usage)\n"},
        {{"--help", "x"}, 2, "", "takes no arguments, got '--help'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        Temp_Dir work;
        Temp_Dir logs;
        work.Write(Url_File_Name, "http://127.0.0.1:9/\r\n");
        std::vector<std::string> argv{TAZEL_FETCHER_PROGRAM};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        testing::Child fetcher(argv, {.work_dir = work.Path(),
                                      .pipe_stdout = true,
                                      .stderr_file = logs / "err.txt",
                                      .environment = Fetcher_Environment});
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        std::string out;
        while (auto line = fetcher.Read_Line(deadline))
            out += *line + "\n";
        EXPECT_EQ(fetcher.Wait_Until(deadline), c.status);
        EXPECT_EQ(out.substr(0, c.out.size()), c.out);
        const std::string err = logs.Read("err.txt");
        if (c.err.empty())
            EXPECT_EQ(err, "");
        else
            EXPECT_NE(err.find(c.err), std::string::npos) << err;
        EXPECT_FALSE(work.Exists(Web_File_Name)) << "a question wrote the web file";
    }
}

constexpr const char* Start_Time = "2013-01-04 14:05:30";
constexpr std::uint64_t Seed = 7;

class Fetcher_Program : public ::testing::Test {
protected:
    // One server for the suite, its clock stopped so that every page it sends is known here.
    static void SetUpTestSuite() {
        server_ =
            testing::Start_Page_Server({"--start", Start_Time, "--speed", "0", "--seed", "7"});
    }
    static void TearDownTestSuite() { server_ = {}; }

    static std::string Url(const std::string& query = "") { return server_.Url(query); }

    static inline testing::Running_Page_Server server_;
};

TEST_F(Fetcher_Program, Leaves_The_Expected_Web_File_And_Exits) {
    const std::string page = Simulated_Page(*Parse_Civil_Time(Start_Time), Seed);
    std::string lf_page;
    for (std::size_t i = 0; i < page.size(); ++i)
        if (page[i] != '\r')
            lf_page += page[i];
    const std::string erased = Erased_Web_File_Bytes();
    const int closed_port = Closed_Port();
    const std::string closed = testing::Local_Page_Url(closed_port);

    const std::string wrong_path = "http://127.0.0.1:" + std::to_string(server_.port) + "/no.html";
    const std::string tls = "https://127.0.0.1:" + std::to_string(server_.port) + "/x.html";

    // Each failure says why on the standard error, in words the monitor can pass on; a page
    // says nothing.
    struct Case {
        std::string name;
        std::optional<std::string> url_file; // nothing: no URL file
        std::string web_file;
        int exit_code;
        std::string reason; // found in the standard error; empty: the standard error is empty
        bool runs_to_the_limit = false; // the fetch lasts the whole request time limit
    };
    const std::vector<Case> cases = {
        {"answer after 15 s", Url("?fault=slow") + "\r\n", erased, 1,
         "timed out: no complete answer within 10 s", true},
        {"a byte a second", Url("?fault=trickle") + "\r\n", erased, 1,
         "timed out: no complete answer within 10 s", true},
        {"normal page", Url() + "\r\n", Fetched_Web_File_Bytes(Url(), page), 0, ""},
        {"LF line ends kept", Url("?fault=lf") + "\r\n",
         Fetched_Web_File_Bytes(Url("?fault=lf"), lf_page), 0, ""},
        {"error page is a page", Url("?fault=status500") + "\r\n",
         Fetched_Web_File_Bytes(Url("?fault=status500"), std::string(Server_Error_Page)), 3,
         "HTTP 500 Internal Server Error from " + Url("?fault=status500")},
        {"no such page", wrong_path + "\r\n", Fetched_Web_File_Bytes(wrong_path, ""), 3,
         "HTTP 404 Not Found from " + wrong_path},
        {"empty body", Url("?fault=empty") + "\r\n",
         Fetched_Web_File_Bytes(Url("?fault=empty"), ""), 3, "an empty answer (HTTP 200 OK)"},
        {"no URL file", std::nullopt, erased, 1,
         "cannot read the URL file: No such file or directory"},
        {"empty URL", "\r\n", erased, 1, "not an http or https address: ''"},
        {"other scheme", "ftp://127.0.0.1/x\r\n", erased, 1, "not an http or https address"},
        {"not a URL", "not a url\r\n", erased, 1, "not an http or https address"},
        {"closed port", closed + "\r\n", erased, 1,
         "connection refused by 127.0.0.1:" + std::to_string(closed_port)},
        {"connection dropped", Url("?fault=drop") + "\r\n", erased, 1,
         "closed the connection without an answer"},
        {"TLS to a plain server", tls + "\r\n", erased, 1, "TLS failure with 127.0.0.1:"},
        {"20 MiB with length", Url("?fault=huge") + "\r\n", erased, 1,
         "too large: the answer is over 16777216 bytes"},
        {"20 MiB chunked", Url("?fault=huge_chunked") + "\r\n", erased, 1,
         "too large: the answer is over 16777216 bytes"},
    };

    struct Run {
        std::unique_ptr<Temp_Dir> dir;
        std::unique_ptr<testing::Child> fetcher;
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
        auto fetcher = std::make_unique<testing::Child>(
            std::vector<std::string>{TAZEL_FETCHER_PROGRAM},
            testing::Child::Options{.work_dir = dir->Path(),
                                    .stderr_file = dir->Path() / "stderr.txt",
                                    .environment = Fetcher_Environment});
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
        // Qt may add lines of its own; the fetcher's is the one that names it.
        const std::string said = runs[i].dir->Read("stderr.txt");
        const auto line = said.find("Tazel_Morvish_2: ");
        if (cases[i].reason.empty()) {
            EXPECT_EQ(line, std::string::npos) << said;
        } else {
            ASSERT_NE(line, std::string::npos) << said;
            EXPECT_NE(said.find(cases[i].reason, line), std::string::npos) << said;
        }
    }
}

} // namespace
} // namespace tazel
