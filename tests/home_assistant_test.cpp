// The real monitor, its clock sped up by libfaketime, against the page server and a real broker,
// seen as Home Assistant sees it: the discovery configs it leaves on the broker, and their
// templates rendered by Jinja2 on the messages it publishes.
#include "child_process.h"
#include "discovery.h"
#include "mqtt_broker.h"
#include "page_simulation.h"
#include "published_configs.h"
#include "render_templates.h"
#include "start_page_server.h"
#include "temp_dir.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace tazel {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using testing::Received;

constexpr int Speed = 10; // a tick every 3 real seconds

// A simulated stretch with three minutes in the band, two outside it on one side and three in
// it again: an excursion event that a tick or two missed under load does not lose.
struct Excursion_Plan {
    std::uint64_t Seed = 0;
    std::int64_t First_Minute = 0; // of the stretch
    std::string Side;
};

Excursion_Plan Find_Excursion() {
    const std::int64_t base = Simulated_Minute(Civil_Epoch_Seconds(2013, 1, 4, 0, 0, 0));
    auto frequency = [](std::int64_t minute, std::uint64_t seed) {
        return Simulated_Readings(minute, seed).Frequency_Millihertz;
    };
    auto in_band = [](int mhz) { return mhz > 59950 && mhz < 60050; };
    for (std::uint64_t seed = 1; seed < 100; ++seed)
        for (std::int64_t m = base; m < base + 10000; ++m) {
            const int a = frequency(m + 3, seed), b = frequency(m + 4, seed);
            const bool low = a < 59950 && b<59950, high = a> 60050 && b > 60050;
            if (!low && !high)
                continue;
            bool rest_in_band = true;
            for (int i : {0, 1, 2, 5, 6, 7})
                rest_in_band = rest_in_band && in_band(frequency(m + i, seed));
            if (rest_in_band)
                return {seed, m, low ? "low" : "high"};
        }
    throw std::runtime_error("no excursion in the simulated pages");
}

std::string Civil_Text(std::int64_t minute) {
    using namespace std::chrono;
    const sys_seconds at{seconds{minute * 60}};
    const auto day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss clock{at - day};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:00", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(clock.hours().count()),
                  static_cast<long>(clock.minutes().count()));
    return text;
}

void Write_Settings(const testing::Temp_Dir& work, int port, const std::string& discovery_prefix) {
    work.Write("Tazel_Morvish_Settings.ini",
               "[mqtt]\nenabled = true\nport = " + std::to_string(port) +
                   "\ndiscovery_prefix = " + discovery_prefix + "\n");
}

std::unique_ptr<testing::Child> Start_Monitor(const testing::Temp_Dir& work,
                                              const std::string& url) {
    return std::make_unique<testing::Child>(
        std::vector<std::string>{TAZEL_MONITOR_PROGRAM},
        testing::Child::Options{
            .work_dir = work.Path(),
            .stderr_file = work / "monitor.err",
            .environment = {"QT_QPA_PLATFORM=offscreen", "TAZEL_MORVISH_URL=" + url,
                            // The fetchers it starts inherit the clock.
                            std::string("LD_PRELOAD=") + TAZEL_LIBFAKETIME,
                            "FAKETIME=+0 x" + std::to_string(Speed),
                            // Font caches would all look stale under the shifted file times.
                            "NO_FAKE_STAT=1"}});
}

std::vector<Received> On(const std::vector<Received>& all, const std::string& topic) {
    std::vector<Received> on;
    for (const auto& m : all)
        if (m.Topic == topic)
            on.push_back(m);
    return on;
}

bool Has_Event(const std::vector<Received>& all, const std::string& type) {
    for (const auto& m : On(all, "tazel_morvish/excursion"))
        if (Json::parse(m.Payload).value("event_type", "") == type)
            return true;
    return false;
}

// Everything retained on the broker now, as a new subscriber finds it: topic to payload.
std::map<std::string, std::string> Retained(int port, size_t at_least) {
    testing::Mqtt_Subscriber late(port);
    late.Wait_For([&](const auto& all) { return all.size() >= at_least; }, 10s);
    std::this_thread::sleep_for(500ms); // any retained message beyond the count
    std::map<std::string, std::string> retained;
    for (const auto& m : late.All())
        if (m.Retained)
            retained[m.Topic] = m.Payload;
    return retained;
}

TEST(Home_Assistant, TheMonitorsEntitiesFollowItsUpdatesAndExcursionsAndMoveWithThePrefix) {
    const Excursion_Plan plan = Find_Excursion();
    testing::Mqtt_Broker broker;
    testing::Mqtt_Subscriber live(broker.Port());
    testing::Temp_Dir server_log;
    const auto server = testing::Start_Page_Server({"--speed", std::to_string(Speed), "--start",
                                                    Civil_Text(plan.First_Minute), "--seed",
                                                    std::to_string(plan.Seed)},
                                                   server_log / "server.err");
    testing::Temp_Dir work;
    Write_Settings(work, broker.Port(), "first");
    auto monitor = Start_Monitor(work, server.Url());
    // The event's end, and the state of a tick after it.
    ASSERT_TRUE(live.Wait_For(
        [](const auto& all) {
            if (!Has_Event(all, "end"))
                return false;
            return On(all, "tazel_morvish/state").size() >= 2 &&
                   !On(all, "tazel_morvish/excursion").empty() &&
                   all.back().Topic == "tazel_morvish/state";
        },
        120s))
        << work.Read("monitor.err");
    monitor.reset();
    const auto first_run = live.All();

    // What Home Assistant makes of the states: the readings' availability and the band sensor.
    const auto configs = Discovery_Configs("tazel_morvish", "first");
    std::map<std::string, Json> published;
    for (const auto& m : first_run)
        if (m.Topic.starts_with("first/"))
            published[m.Topic] = Json::parse(m.Payload);
    for (const auto& config : configs)
        EXPECT_EQ(published[config.Topic], Json::parse(config.Payload)) << config.Topic;
    const Json& frequency = published["first/sensor/tazel_morvish/frequency_hz/config"];
    const Json& band = published["first/binary_sensor/tazel_morvish/outside_band/config"];
    const Json& event = published["first/event/tazel_morvish/excursion/config"];

    // The messages on the state and excursion topics in the order they came.
    std::vector<Received> messages;
    for (const auto& m : first_run)
        if (m.Topic == "tazel_morvish/state" || m.Topic == "tazel_morvish/excursion")
            messages.push_back(m);
    std::vector<testing::Template_Case> cases;
    for (const auto& m : messages) {
        cases.push_back({frequency["availability"][1]["value_template"], m.Payload});
        cases.push_back({band["value_template"], m.Payload});
    }
    const auto rendered = testing::Render_Templates(cases);

    std::vector<std::string> events;
    std::vector<std::string> bands; // the band sensor after each state
    bool failed_seen = false, available_again = false;
    for (size_t i = 0; i < messages.size(); ++i) {
        const Json payload = Json::parse(messages[i].Payload);
        if (messages[i].Topic == "tazel_morvish/excursion") {
            // Home Assistant takes an event only of a type the config lists.
            const std::string type = payload["event_type"];
            EXPECT_TRUE(event["event_types"].get<std::set<std::string>>().contains(type));
            EXPECT_EQ(payload["side"], plan.Side);
            // The tick's state goes out before its event: the band sensor has turned already,
            // and before the start it was off.
            ASSERT_FALSE(bands.empty());
            EXPECT_EQ(bands.back(), type == "start" ? "ON" : "OFF") << type;
            if (type == "start") {
                EXPECT_EQ(std::count(bands.begin(), bands.end(), "ON"), 1);
            }
            events.push_back(type);
            continue;
        }
        const std::string status = payload["status"];
        const std::string available = rendered[2 * i];
        EXPECT_EQ(available, status == "processed" ? "online" : "offline") << messages[i].Payload;
        if (status == "failed")
            failed_seen = true;
        else if (failed_seen && available == "online")
            available_again = true;
        bands.push_back(rendered[2 * i + 1]);
    }
    // The first tick finds no page yet.
    EXPECT_TRUE(failed_seen);
    EXPECT_TRUE(available_again);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));

    // Another discovery prefix: every config moves, and the old topics are emptied.
    Write_Settings(work, broker.Port(), "second");
    monitor = Start_Monitor(work, server.Url());
    const auto moved = Discovery_Configs("tazel_morvish", "second");
    ASSERT_TRUE(live.Wait_For(
        [&](const auto& all) {
            return testing::Mqtt_Subscriber::Last_On(all, moved.back().Topic).has_value();
        },
        60s))
        << work.Read("monitor.err");
    const auto retained = Retained(broker.Port(), moved.size() + 2);
    for (const auto& config : moved)
        EXPECT_EQ(retained.count(config.Topic) ? retained.at(config.Topic) : "", config.Payload)
            << config.Topic;
    for (const auto& config : configs) {
        EXPECT_FALSE(retained.contains(config.Topic)) << config.Topic;
        const auto last = live.Last(config.Topic);
        ASSERT_TRUE(last) << config.Topic;
        EXPECT_TRUE(last->Payload.empty()) << config.Topic;
    }
}

} // namespace
} // namespace tazel
