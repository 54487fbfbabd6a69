// The real fetcher against the local page server: fetchers that overlap, and every fault the
// server can play, each followed by the monitor's ticks on what the fetcher left.
#include "exchange_files.h"
#include "page_address.h"
#include "page_simulation.h"
#include "start_page_server.h"
#include "temp_dir.h"
#include "text_lines.h"
#include "update_cycle.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <thread>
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

TEST_F(Server_Faults, EachIsOneFailedUpdateAndTheMonitorGoesOn) {
    struct Case {
        const char* fault;
        const char* failed;     // the count after the tick on what the fetcher left
        const char* line_count; // of the web file as loaded; nullptr: any
    };
    const Case cases[] = {
        {"", "0", nullptr},         // the control: a whole page
        {"slow", "1", "1"},         // no answer within the time limit: the erased state
        {"trickle", "1", "1"},      // likewise
        {"empty", "1", "3"},        // an empty page between the two URLs
        {"lf", "1", "3"},           // without CR the whole page is one line
        {"status500", "1", "7"},    // an error page: no "Last Updated"
        {"huge", "1", "1"},         // refused by the fetcher: erased
        {"huge_chunked", "1", "1"}, // likewise
        {"drop", "1", "1"},         // the connection dropped: erased
        {"garbage", "1", nullptr},  // bytes: no "Last Updated"
    };
    struct Run {
        testing::Temp_Dir dir;
        std::unique_ptr<testing::Child> fetcher;
    };
    std::vector<std::unique_ptr<Run>> runs;
    // Every fetch at once, each in a directory of its own: the slow ones take the whole limit.
    for (const Case& c : cases) {
        auto run = std::make_unique<Run>();
        const std::string url = Url(*c.fault ? std::string("?fault=") + c.fault : "");
        run->dir.Write(Url_File_Name, Url_File_Bytes(url));
        // A page from before: a failed fetch that left it would have it read as a fresh one.
        run->dir.Write(Web_File_Name, Fetched_Web_File_Bytes(url, Page()));
        run->fetcher = Start_Fetcher(run->dir.Path());
        runs.push_back(std::move(run));
    }

    std::vector<std::unique_ptr<Monitor>> monitors;
    const auto deadline = Clock::now() + Fetch_Bound;
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(std::string("fault '") + cases[i].fault + "'");
        ASSERT_TRUE(runs[i]->fetcher->Wait_Until(deadline)) << "the fetcher is still running";
        auto& m = *monitors.emplace_back(std::make_unique<Monitor>(runs[i]->dir.Path(), [] {}));
        m.Form.Morvish_URL_Textbox.Text = Url();
        ASSERT_NO_THROW(Timer1_Timer(m));
        EXPECT_EQ(m.Form.SUCCESS_Textbox.Text, cases[i].failed);
        if (cases[i].line_count) {
            EXPECT_EQ(m.Form.Listbox_ListCount_Textbox.Text, cases[i].line_count);
        }
        // The tick named the good page in the URL file, as the monitor does at every tick.
        runs[i]->fetcher = Start_Fetcher(runs[i]->dir.Path());
    }
    // The next fetch brings a whole page, and the monitor takes it as if nothing had happened.
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(std::string("fault '") + cases[i].fault + "'");
        ASSERT_TRUE(runs[i]->fetcher->Wait_Until(Clock::now() + Fetch_Bound));
        Monitor& m = *monitors[i];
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
