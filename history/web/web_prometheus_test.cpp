// A real Prometheus scraping the server while records are appended: what it stores is what the
// monitor wrote, and promtool accepts the exposition.
#include "child_process.h"
#include "http_client.h"
#include "mqtt_broker.h"
#include "temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace tazel {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using testing::Http_Get;
using testing::Temp_Dir;

// The log file name the server reads, created in the work directory the server is given.
constexpr const char* Running = "Tazel_System_Conditions_Output.txt";

// One log line at 2013-12-29 10:MM:15 CST, the minute padded to two digits, so 3 gives "03". The
// frequency goes in as text, exactly as the log would hold it.
std::string Rec(int minute, std::string_view freq) {
    const std::string clock = (minute < 10 ? "0" : "") + std::to_string(minute);
    return "2013,363,12,29,10," + clock + ",15,CST," + std::string(freq) +
           ",-0.012,45123,61234,09876,21.9,-12,0,35,0,-5,18\r\n";
}

// Binary mode keeps each \r\n as written. The stream is closed at the end of each call, so the
// bytes are in the file before the next scrape.
void Append(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << bytes;
}

// With port 0 the server prints the port it took as its first line; this waits up to 20 seconds
// for it, and stoi throws if the line is not a number.
int Start_Serving(Child& server) {
    const auto line = server.Read_Line(std::chrono::steady_clock::now() + 20s);
    if (!line)
        throw std::runtime_error("the server printed no port");
    return std::stoi(*line);
}

// Checks that promtool accepts the exposition, then that a real Prometheus stores the frequency of
// every record appended while it scrapes.
TEST(Web_Prometheus, Scrapes_The_Frequency_Of_Each_Record_Appended) {
    Temp_Dir dir;
    std::filesystem::create_directory(dir / "work");
    Append(dir / "work" / Running, "RESTART\r\n" + Rec(0, "60.000"));
    // Port 0 on loopback lets the system pick a free port, which Start_Serving then reads back.
    Child server({TAZEL_HISTORY_PROGRAM, (dir / "work").string(), "--serve", "127.0.0.1:0"},
                 {.pipe_stdout = true});
    const int port = Start_Serving(server);

    // Saved to a file so promtool can read it on its standard input from the test's directory.
    dir.Write("metrics.txt", Http_Get(port, "/metrics").Body);
    EXPECT_NE(dir.Read("metrics.txt").find("\ntazel_morvish_build_info{version=\""),
              std::string::npos);
    // promtool exits with 0 when the exposition passes; its complaints go to promtool.err and are
    // shown if the test fails.
    Child promtool({"/bin/sh", "-c", std::string(TAZEL_PROMTOOL) + " check metrics < metrics.txt"},
                   {.work_dir = dir.Path(), .stderr_file = dir / "promtool.err"});
    EXPECT_EQ(promtool.Wait_Until(std::chrono::steady_clock::now() + 20s), 0)
        << dir.Read("promtool.err");

    const int prometheus_port = testing::Free_Port();
    // Scrapes every second with a one-second timeout, so each record appended is stored well
    // within the time wait_for allows.
    dir.Write("prometheus.yml", "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                                "scrape_configs:\n  - job_name: grid\n    static_configs:\n"
                                "      - targets: ['127.0.0.1:" +
                                    std::to_string(port) + "']\n");
    Child prometheus({TAZEL_PROMETHEUS, "--config.file=" + (dir / "prometheus.yml").string(),
                      "--storage.tsdb.path=" + (dir / "data").string(),
                      "--web.listen-address=127.0.0.1:" + std::to_string(prometheus_port)},
                     {.stderr_file = dir / "prometheus.err"});
    // Asks Prometheus' query API for the last five minutes of the frequency; %5B5m%5D is [5m]
    // escaped. Any status other than 200, or an empty result, counts as no values yet.
    auto query = [&] {
        const auto answer =
            Http_Get(prometheus_port, "/api/v1/query?query=tazel_morvish_frequency_hertz%5B5m%5D");
        if (answer.Status != 200)
            return std::vector<std::string>{};
        std::vector<std::string> values;
        const auto json = nlohmann::json::parse(answer.Body);
        if (json["data"]["result"].empty())
            return values;
        // Neighbouring samples that are equal are merged, so the list has one entry for each
        // change of value. Two records in a row with the same frequency would merge too, which is
        // why every appended value differs from the one before it.
        for (const auto& sample : json["data"]["result"][0]["values"]) {
            const std::string value = sample[1];
            // One value a scrape: a record shows in every scrape until the next.
            if (values.empty() || values.back() != value)
                values.push_back(value);
        }
        return values;
    };
    // Polls at most 150 times, 100 ms apart, so about 15 seconds, until at least count values are
    // stored.
    auto wait_for = [&](size_t count) {
        for (int i = 0; i < 150 && query().size() < count; ++i)
            std::this_thread::sleep_for(100ms);
    };
    // Prometheus needs a moment to open its store and scrape once.
    for (int i = 0; i < 150 && !testing::Accepts_Connections(prometheus_port); ++i)
        std::this_thread::sleep_for(100ms);
    wait_for(1);
    // Exactly one value, the first record's 60.000, must be stored before anything is appended.
    ASSERT_EQ(query().size(), 1u) << dir.Read("prometheus.err");
    const std::vector<std::string> appended = {"59.97", "60.02", "59.99"};
    for (size_t i = 0; i < appended.size(); ++i) {
        // Written with three decimals, so "59.97" goes into the log as "59.970" for minute i + 1.
        // Each append waits until that record has been scraped before the next one is written.
        Append(dir / "work" / Running, Rec(int(i) + 1, appended[i] + "0"));
        wait_for(i + 2);
    }
    // Prometheus gives each value back in its shortest text, so "60.000" comes back as "60". The
    // four values must appear once each, in the order they were appended.
    EXPECT_EQ(query(), (std::vector<std::string>{"60", "59.97", "60.02", "59.99"}));
}

} // namespace
} // namespace tazel
