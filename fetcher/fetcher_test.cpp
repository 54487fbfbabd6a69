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
    const std::string closed = testing::Local_Page_Url(Closed_Port());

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
            testing::Child::Options{.work_dir = dir->Path(), .environment = Fetcher_Environment});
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

} // namespace
} // namespace tazel
