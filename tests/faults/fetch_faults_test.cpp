// The real fetcher against the local page server: fetchers that overlap, and every fault the
// server can play, each followed by the monitor's ticks on what the fetcher left.
#include "exchange_files.h"
#include "fetcher_start.h"
#include "page_address.h"
#include "page_simulation.h"
#include "qt_wait.h"
#include "start_page_server.h"
#include "temp_dir.h"
#include "text_lines.h"
#include "update_cycle.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <ostream>
#include <set>
#include <string>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tazel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* Start_Time = "2013-01-04 14:05:30";
constexpr std::uint64_t Seed = 7;
// One second to the fetcher's first tick and ten for the fetch, with room for a loaded machine
// to start and stop a dozen programs.
constexpr auto Fetch_Bound = 25s;

// One page server for each test, its clock stopped so that every page it sends is known here.
class Page_Server : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = testing::Start_Page_Server(
            {"--start", Start_Time, "--speed", "0", "--seed", std::to_string(Seed)},
            logs_ / "server.log");
    }

    std::string Url(const std::string& query = "") const { return server_.Url(query); }
    bool Asked_For(const std::string& query) const {
        return logs_.Read("server.log")
                   .find(" GET " + std::string(testing::Page_Path) + query + "\n") !=
               std::string::npos;
    }
    static std::unique_ptr<testing::Child> Start_Fetcher(const std::filesystem::path& dir) {
        return std::make_unique<testing::Child>(std::vector<std::string>{TAZEL_FETCHER_PROGRAM},
                                                testing::Child::Options{.work_dir = dir});
    }
    // The page the server sends, as the fetcher writes it into the web file.
    static std::string Page() { return Simulated_Page(*Parse_Civil_Time(Start_Time), Seed); }

private:
    testing::Temp_Dir logs_;
    testing::Running_Page_Server server_;
};

class Server_Faults : public Page_Server {};

// A port nobody listens on: the kernel picks it, and it is let go at once.
int Closed_Port() {
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(sock, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(sock);
    return ntohs(address.sin_port);
}

// The monitor starts each fetcher as the window does, so its failed-update reason carries what
// the fetcher said: each fault is named there.
TEST_F(Server_Faults, EachIsOneFailedUpdateNamedInItsReasonAndTheMonitorGoesOn) {
    struct Case {
        const char* fault;      // "closed": a port where nothing listens
        const char* failed;     // the count after the tick on what the fetcher left
        const char* line_count; // of the web file as loaded; nullptr: any
        const char* reason;     // found in the tick's reason; "" for a processed update
    };
    const Case cases[] = {
        {"", "0", nullptr, ""}, // the control: a whole page
        // no answer within the time limit: the erased state
        {"slow", "1", "1", "(the web file holds \"ERASED\"): timed out: no complete answer"},
        {"trickle", "1", "1", "timed out: no complete answer within 10 s"}, // likewise
        // an empty page between the two URLs
        {"empty", "1", "3", "fewer than 4 (the last fetch: an empty answer (HTTP 200 OK) from"},
        // without CR the whole page is one line; the fetch itself went well
        {"lf", "1", "3", "the web file holds 3 lines, fewer than 4"},
        // an error page: no "Last Updated"
        {"status500", "1", "7",
         "no line holds \"Last Updated\" (the last fetch: HTTP 500 Internal Server Error from"},
        // refused by the fetcher: erased
        {"huge", "1", "1", "too large: the answer is over 16777216 bytes"},
        {"huge_chunked", "1", "1", "too large: the answer is over 16777216 bytes"}, // likewise
        // the connection dropped: erased
        {"drop", "1", "1", "closed the connection without an answer"},
        {"garbage", "1", nullptr, "no line holds \"Last Updated\""}, // bytes
        {"closed", "1", "1", "connection refused by 127.0.0.1:"},
    };
    const std::filesystem::path program_dir =
        std::filesystem::path(TAZEL_FETCHER_PROGRAM).parent_path();
    // The fetchers inherit this process's environment, as the monitor's do; no window for them.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    struct Run {
        testing::Temp_Dir dir;
        std::unique_ptr<Fetcher_Runs> fetchers;
        std::unique_ptr<Monitor> monitor;
    };
    // The fetch started at the last tick has ended (or the deadline came).
    auto wait_for_fetch = [](Fetcher_Runs& fetchers, Clock::time_point deadline) {
        // What a fetcher says and how it ends arrive through the event loop, as between ticks.
        return testing::Qt_Wait_Until(
            [&] { return !fetchers.Last_Report().ends_with("still running"); },
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    };
    std::vector<std::unique_ptr<Run>> runs;
    // Every fetch at once, each in a directory of its own: the slow ones take the whole limit.
    for (const Case& c : cases) {
        auto run = std::make_unique<Run>();
        const std::string fault = c.fault;
        const std::string url = fault == "closed" ? testing::Local_Page_Url(Closed_Port())
                                : fault.empty()   ? Url()
                                                  : Url("?fault=" + fault);
        run->dir.Write(Url_File_Name, Url_File_Bytes(url));
        // A page from before: a failed fetch that left it would have it read as a fresh one.
        run->dir.Write(Web_File_Name, Fetched_Web_File_Bytes(url, Page()));
        run->fetchers = std::make_unique<Fetcher_Runs>(program_dir, run->dir.Path());
        run->fetchers->Start();
        runs.push_back(std::move(run));
    }

    const auto deadline = Clock::now() + Fetch_Bound;
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(std::string("fault '") + cases[i].fault + "'");
        Run& run = *runs[i];
        ASSERT_TRUE(wait_for_fetch(*run.fetchers, deadline)) << "the fetcher is still running";
        run.monitor = std::make_unique<Monitor>(run.dir.Path(), [&run] { run.fetchers->Start(); });
        Monitor& m = *run.monitor;
        m.Last_Fetch_Report = [&run] { return run.fetchers->Last_Report(); };
        // The tick names the good page in the URL file and starts the next fetch with it.
        m.Form.Morvish_URL_Textbox.Text = Url();
        Tick_Outcome tick;
        ASSERT_NO_THROW(tick = Timer1_Timer(m));
        EXPECT_EQ(m.Form.SUCCESS_Textbox.Text, cases[i].failed);
        if (cases[i].line_count) {
            EXPECT_EQ(m.Form.Listbox_ListCount_Textbox.Text, cases[i].line_count);
        }
        if (*cases[i].reason == '\0')
            EXPECT_TRUE(tick.Processed) << tick.Reason;
        else
            EXPECT_NE(tick.Reason.find(cases[i].reason), std::string::npos) << tick.Reason;
    }
    // The next fetch brings a whole page, and the monitor takes it as if nothing had happened.
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(std::string("fault '") + cases[i].fault + "'");
        ASSERT_TRUE(wait_for_fetch(*runs[i]->fetchers, Clock::now() + Fetch_Bound));
        Monitor& m = *runs[i]->monitor;
        ASSERT_NO_THROW(Timer1_Timer(m));
        EXPECT_EQ(m.Form.SUCCESS_Textbox.Back_Colour, Green) << m.Form.Failure_Reason;
        EXPECT_EQ(m.Form.SUCCESS_Textbox.Text, cases[i].failed);
        EXPECT_EQ(m.Form.Day_Time_Textbox.Text, "2013-01-04, 14:05, DOY=004");
    }
}

struct Overlap {
    const char* name;
    std::vector<std::string> queries; // one fetcher each, started in this order
};

void PrintTo(const Overlap& overlap, std::ostream* out) {
    *out << overlap.name;
}

class Overlapping_Fetchers : public Page_Server, public ::testing::WithParamInterface<Overlap> {};

// Each fetcher starts once the one before has asked for its page, with the URL file naming
// another page each time; the server keeps the slow and trickling ones waiting past their time
// limit while the others erase and write around them. The URLs differ in length, so a web file
// mixed from two states, or cut short, is none of the whole ones.
TEST_P(Overlapping_Fetchers, WebFileIsAlwaysOneWholeState) {
    const auto& queries = GetParam().queries;
    testing::Temp_Dir dir;
    std::set<std::string> whole = {Erased_Web_File_Bytes()};
    for (const auto& query : queries) {
        const bool answered =
            query.find("slow") == std::string::npos && query.find("trickle") == std::string::npos;
        if (!answered)
            continue;
        std::string body = Page();
        if (query.find("fault=lf") != std::string::npos)
            std::erase(body, '\r');
        if (query.find("fault=status500") != std::string::npos)
            body = Server_Error_Page;
        whole.insert(Fetched_Web_File_Bytes(Url(query), body));
    }
    Erase_Web_File(dir.Path());

    std::atomic<bool> done{false};
    std::set<std::string> seen;
    int reads = 0, broken = 0;
    std::thread watcher([&] {
        while (!done) {
            try {
                std::string bytes = Read_File_Bytes(dir / Web_File_Name);
                ++reads;
                if (!whole.contains(bytes))
                    ++broken;
                seen.insert(std::move(bytes));
            } catch (const std::system_error&) {
                ++broken; // the web file is never missing once it exists
            }
            std::this_thread::sleep_for(1ms);
        }
    });

    std::vector<std::unique_ptr<testing::Child>> fetchers;
    for (const auto& query : queries) {
        Write_Url_File(dir.Path(), Url(query));
        fetchers.push_back(Start_Fetcher(dir.Path()));
        const auto asked_by = Clock::now() + Fetch_Bound;
        while (!Asked_For(query) && Clock::now() < asked_by)
            std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(Asked_For(query)) << query;
    }
    const auto deadline = Clock::now() + Fetch_Bound;
    for (auto& fetcher : fetchers)
        EXPECT_TRUE(fetcher->Wait_Until(deadline)) << "a fetcher is still running";
    done = true;
    watcher.join();

    EXPECT_EQ(broken, 0) << "of " << reads << " reads";
    EXPECT_GE(seen.size(), 2u) << "the fetchers never changed the web file";
    EXPECT_TRUE(whole.contains(Read_File_Bytes(dir / Web_File_Name)));
}

const std::string Long = std::string(2000, 'x');
INSTANTIATE_TEST_SUITE_P(Counts, Overlapping_Fetchers,
                         ::testing::Values(Overlap{"Two", {"?fault=slow", "?n=1&pad=" + Long}},
                                           Overlap{"Five",
                                                   {"?fault=slow", "?n=1", "?fault=trickle&n=2",
                                                    "?fault=lf&n=3&pad=" + Long,
                                                    "?fault=status500&n=4"}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tazel
