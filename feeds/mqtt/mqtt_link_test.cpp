// The link against a real mosquitto: what a subscriber finds, and what the monitor's ticks do
// while the broker is away, refuses, stalls or must be reached over TLS.
#include "cycle_run.h"
#include "discovery.h"
#include "feeds.h"
#include "mqtt_broker.h"
#include "mqtt_link.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

using namespace std::chrono_literals;
using testing::Mqtt_Broker;
using testing::Mqtt_Subscriber;
using testing::Received;

// A monitor whose ticks feed a link, as the window's hook does.
struct Feed_Run {
    // Forces Enabled so the link and the Feeds both run, whatever the caller set. The link is made
    // before the Feeds because the Feeds' publish hook calls link->Publish.
    explicit Feed_Run(Mqtt_Settings mqtt) {
        mqtt.Enabled = true;
        Feed_Settings settings;
        settings.Mqtt = mqtt;
        // The link's report arrives on its network thread and the Feeds' report on the test's
        // thread, so both append to the one vector under the mutex.
        link = std::make_unique<Mqtt_Link>(mqtt, [this](const std::string& line) {
            std::lock_guard lock(mutex);
            lines.push_back(line);
        });
        feeds = std::make_unique<Feeds>(
            settings, [this](Outgoing_Message m) { link->Publish(std::move(m)); }, nullptr,
            [this](const std::string& line) {
                std::lock_guard lock(mutex);
                lines.push_back(line);
            });
    }
    // One monitor cycle: the run makes its result, the Feeds turn it into messages that go through
    // link->Publish, and mirror builds the same state payload on its own. last_state is then what
    // a subscriber should see on the state topic.
    void Tick(const testing::Page_Values& values) {
        run.Tick(values);
        feeds->After_Tick(run.last);
        last_state = mirror.After_Update(run.last);
    }
    // Returns a copy taken under the lock, so callers can scan it while the network thread goes on
    // appending.
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex);
        return lines;
    }
    // Waits for the report to hold a line with `text`.
    bool Wait_For_Line(const std::string& text, std::chrono::seconds within = 20s) {
        // Polls every 20 ms and gives back false at the deadline instead of failing, so each
        // caller decides whether to ASSERT or EXPECT and adds its own detail.
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const auto& line : Lines())
                if (line.find(text) != std::string::npos)
                    return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    testing::Cycle_Run run;
    std::mutex mutex;
    std::vector<std::string> lines;
    std::unique_ptr<Mqtt_Link> link;
    std::unique_ptr<Feeds> feeds;
    State_Message mirror; // the same messages as the feeds make, to compare with
    std::string last_state;
};

// A keepalive of 5 s bounds how long a connection to a listener that never answers can hang before
// the link gives up and reports it.
Mqtt_Settings Settings_For(int port) {
    Mqtt_Settings s;
    s.Host = "127.0.0.1";
    s.Port = port;
    s.Topic_Prefix = "tazel_morvish";
    s.Keepalive = 5;
    return s;
}

// Everything retained on the broker, as a new subscriber finds it: topic to payload.
std::map<std::string, std::string> Retained(int port, size_t expected) {
    // A subscriber that joins now is sent the broker's retained messages, and may also get live
    // ones. It waits until at least `expected` have come (or 10 s) and keeps only those flagged
    // retained, keyed by topic, so a later copy on a topic replaces an earlier one.
    Mqtt_Subscriber late(port);
    late.Wait_For([&](const auto& all) { return all.size() >= expected; }, 10s);
    std::map<std::string, std::string> retained;
    for (const auto& m : late.All())
        if (m.Retained)
            retained[m.Topic] = m.Payload;
    return retained;
}

// The configs, the availability and the state.
const size_t Retained_Count = Discovery_Configs("tazel_morvish").size() + 2;

// Ticks for minutes 5 to 8 and waits until a live subscriber sees the last state, so everything
// has reached the broker before the retained set is read. The set must then hold exactly the
// configs, the availability and one state.
TEST(Mqtt_Link, ANewSubscriberFindsTheDeviceAndTheLatestState) {
    Mqtt_Broker broker;
    Feed_Run feed(Settings_For(broker.Port()));
    // The streamed line count tells a failure with no report at all apart from one with other
    // lines.
    ASSERT_TRUE(feed.Wait_For_Line("mqtt: connected to 127.0.0.1:")) << feed.Lines().size();
    for (int minute = 5; minute < 9; ++minute)
        feed.Tick(testing::At_Minute(minute));
    Mqtt_Subscriber live(broker.Port());
    ASSERT_TRUE(live.Wait_For([&](const auto& all) {
        auto state = Mqtt_Subscriber::Last_On(all, "tazel_morvish/state");
        return state && state->Payload == feed.last_state;
    })) << feed.last_state;

    auto retained = Retained(broker.Port(), Retained_Count);
    EXPECT_EQ(retained.size(), Retained_Count);
    EXPECT_EQ(retained["tazel_morvish/availability"], "online");
    EXPECT_EQ(retained["tazel_morvish/state"], feed.last_state);
    // The last tick was minute 8, so the retained state carries 14:08:30 and not an earlier
    // minute.
    EXPECT_NE(feed.last_state.find(R"("time":"2013-01-04T14:08:30-06:00")"), std::string::npos);
    for (const auto& config : Discovery_Configs("tazel_morvish"))
        EXPECT_EQ(retained[config.Topic], config.Payload) << config.Topic;
}

// Home Assistant starting says "online" on its status topic and wants the device again; when the
// monitor stops cleanly its last state stays retained, but no longer as processed.
TEST(Mqtt_Link, HomeAssistantsOnlineGetsTheDeviceAgainAndAStopLeavesNoProcessedState) {
    // Held by pointer so that reset() can stop the monitor halfway through the test, while the
    // broker keeps running.
    Mqtt_Broker broker;
    auto feed = std::make_unique<Feed_Run>(Settings_For(broker.Port()));
    ASSERT_TRUE(feed->Wait_For_Line("mqtt: connected"));
    feed->Tick(testing::At_Minute(5));
    Mqtt_Subscriber live(broker.Port());
    // The first discovery config stands as the marker: if its count on the live subscriber rises,
    // the link has sent the device again.
    const std::string config_topic = Discovery_Configs("tazel_morvish").front().Topic;
    auto count_on = [](const std::vector<Received>& all, const std::string& topic) {
        return std::count_if(all.begin(), all.end(),
                             [&](const Received& m) { return m.Topic == topic; });
    };
    // Everything retained has come, so that only answers add to it.
    ASSERT_TRUE(live.Wait_For([&](const auto& all) { return all.size() >= Retained_Count; }));
    // Each case publishes one status message and says whether the link should answer it. Only
    // "online" on the homeassistant status topic gets an answer; "online" under another prefix and
    // "offline" do not.
    struct Case {
        const char* name;
        std::string topic;
        std::string payload;
        bool retain;
        bool answered;
    } cases[] = {
        {"another prefix", "other/status", "online", false, false},
        {"offline", "homeassistant/status", "offline", false, false},
        // Retained or not, a live "online" comes to the link as news.
        {"retained online", "homeassistant/status", "online", true, true},
        {"online", "homeassistant/status", "online", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count is taken from everything received so far. A case that expects no answer waits
        // out the full 2 s before it passes, so the two silent cases add about 4 s.
        const auto before = count_on(live.All(), config_topic);
        live.Publish(c.topic, c.payload, c.retain);
        const bool answered = live.Wait_For(
            [&](const auto& all) { return count_on(all, config_topic) > before; }, 2s);
        EXPECT_EQ(answered, c.answered);
    }
    // The answer ends with the latest state, so the readings come back at once.
    EXPECT_TRUE(live.Wait_For([&](const auto& all) {
        // all.back() is the very last message received, so the answer must have ended on the
        // state, after the configs.
        return all.back().Topic == "tazel_morvish/state" && all.back().Payload == feed->last_state;
    }));

    // Destroys the Feeds and then the link. The link's destructor tells the broker "offline"
    // before it disconnects.
    feed.reset(); // a clean stop
    auto retained = Retained(broker.Port(), Retained_Count);
    EXPECT_EQ(retained["tazel_morvish/availability"], "offline");
    // The retained state is still the one from the minute-5 tick (14:05:30), but its status now
    // says stopped.
    const std::string state = retained["tazel_morvish/state"];
    EXPECT_NE(state.find(R"("status":"stopped","reason":"the monitor was stopped")"),
              std::string::npos)
        << state;
    EXPECT_NE(state.find(R"("time":"2013-01-04T14:05:30-06:00")"), std::string::npos) << state;
}

// Minute 5 at 59.940 Hz and minute 6 at 60.000 Hz make a low excursion start and then end. After
// that, a tick whose fetcher never runs leaves the update failed.
TEST(Mqtt_Link, AFailedUpdateIsToldOnTheStateTopicAndExcursionsOnTheirs) {
    Mqtt_Broker broker;
    Feed_Run feed(Settings_For(broker.Port()));
    Mqtt_Subscriber live(broker.Port());
    ASSERT_TRUE(feed.Wait_For_Line("mqtt: connected"));
    // Excursion events are not retained, so the subscriber must be live before the ticks. Seeing
    // the retained availability shows that it is.
    ASSERT_TRUE(live.Wait_For([](const auto& all) { return !all.empty(); })); // availability
    feed.Tick(testing::At_Minute(5, "59.940"));
    feed.Tick(testing::At_Minute(6, "60.000"));
    // With a fetcher that does nothing, Tick_As_Is reads the web file as the last tick left it,
    // erased, which makes this update fail.
    feed.run.m.Start_Fetcher = [] {};
    feed.run.Tick_As_Is(); // the web file as the last tick left it: erased
    feed.feeds->After_Tick(feed.run.last);
    ASSERT_TRUE(live.Wait_For([](const auto& all) {
        return !all.empty() && all.back().Payload.find(R"("status":"failed")") != std::string::npos;
    }));
    std::vector<std::string> events;
    for (const auto& m : live.All())
        if (m.Topic == "tazel_morvish/excursion") {
            EXPECT_FALSE(m.Retained);
            // Only the first 30 characters are compared: enough to tell the event and side apart,
            // without the rest of the payload.
            events.push_back(m.Payload.substr(0, 30));
        }
    EXPECT_EQ(events, (std::vector<std::string>{R"({"event":"start","side":"low",)",
                                                R"({"event":"end","side":"low","s)"}));
    const auto state = live.Last("tazel_morvish/state");
    // The frequency is from the last good tick (60.000 written as 60), and the failed tick counts
    // as one failed update.
    EXPECT_NE(state->Payload.find(R"("frequency_hz":60,)"), std::string::npos) << state->Payload;
    EXPECT_NE(state->Payload.find(R"("failed_updates":1,"status":"failed","reason":"the last )"),
              std::string::npos)
        << state->Payload;
}

// The broker goes away after one tick and comes back empty. The link must fill it again from its
// own queue with the latest state, not the one from before the stop.
TEST(Mqtt_Link, ABrokerBackFromAStopIsWholeAgainWithTheLatestState) {
    Mqtt_Broker broker;
    Feed_Run feed(Settings_For(broker.Port()));
    ASSERT_TRUE(feed.Wait_For_Line("mqtt: connected"));
    feed.Tick(testing::At_Minute(5));
    broker.Stop();
    ASSERT_TRUE(feed.Wait_For_Line("mqtt: lost the connection"));
    // The monitor ticks on while the broker is away, and counts nothing against it.
    for (int minute = 6; minute < 10; ++minute)
        feed.Tick(testing::At_Minute(minute));
    // Ticks while the broker is down are queued and are not counted as failed updates;
    // Failed_Count gives a string.
    EXPECT_EQ(feed.run.Failed_Count(), "0");
    broker.Start(); // empty: it kept nothing
    Mqtt_Subscriber live(broker.Port());
    // 30 s leaves room for the growing wait between reconnect attempts while the broker was down.
    ASSERT_TRUE(live.Wait_For(
        [&](const auto& all) {
            auto state = Mqtt_Subscriber::Last_On(all, "tazel_morvish/state");
            return state && state->Payload == feed.last_state;
        },
        30s))
        << feed.Lines().back();
    auto retained = Retained(broker.Port(), Retained_Count);
    EXPECT_EQ(retained.size(), Retained_Count);
    EXPECT_EQ(retained["tazel_morvish/state"], feed.last_state);
    EXPECT_EQ(retained["tazel_morvish/availability"], "online");
    // One line for each change: connected, lost, connected again.
    const auto lines = feed.Lines();
    // Exactly two "connected" lines and one "lost": the failed attempts while the broker was away
    // add no "lost" lines of their own.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](auto& l) { return l.starts_with("mqtt: connected"); }),
              2);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](auto& l) { return l.starts_with("mqtt: lost"); }),
              1);
    // Nothing from before the stop still counts as given to the library and unsent.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Messages handed to the library before the stop must not stay counted as in flight after the
    // reconnect, or Idle would stay false.
    while (!feed.link->Idle() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(feed.link->Idle()) << feed.link->Queued();
}

// Publishes to two topics the library will not take, one with a wildcard and one with raw bytes,
// then a good message. The good one must still arrive, and each refused one gets its own line.
TEST(Mqtt_Link, AMessageTheLibraryRefusesIsDroppedWithALineAndHoldsNothingBack) {
    Mqtt_Broker broker;
    Feed_Run feed(Settings_For(broker.Port()));
    Mqtt_Subscriber live(broker.Port());
    ASSERT_TRUE(feed.Wait_For_Line("mqtt: connected"));
    ASSERT_TRUE(live.Wait_For([](const auto& all) { return !all.empty(); })); // subscribed
    const std::string refused[] = {"tazel_morvish/excursion/#", "tazel_morvish/\xff\xfe"};
    for (const auto& topic : refused)
        feed.link->Publish({Message_Kind::Event, topic, "{}", false, 1});
    feed.link->Publish({Message_Kind::Event, "tazel_morvish/excursion", "after", false, 1});
    EXPECT_TRUE(live.Wait_For([](const auto& all) {
        const auto event = Mqtt_Subscriber::Last_On(all, "tazel_morvish/excursion");
        return event && event->Payload == "after";
    }));
    // By now "after" has arrived, so the lines for the refused topics should already be there; 1 s
    // is a short margin.
    for (const auto& topic : refused)
        EXPECT_TRUE(feed.Wait_For_Line("mqtt: a message for " + topic + " is dropped: ", 1s))
            << topic;
}

// mosquitto_passwd -c -b makes a password file holding the right secret for user "monitor", while
// the link's password file holds a wrong one followed by a newline.
TEST(Mqtt_Link, AWrongPasswordIsOneClearLineAndTheMonitorGoesOn) {
    testing::Temp_Dir dir;
    const std::string secret = "s3cret-Right";
    const std::string wrong = "Wr0ng-guess";
    const int made = std::system((std::string(TAZEL_MOSQUITTO_PASSWD_PROGRAM) + " -c -b " +
                                  (dir / "passwords").string() + " monitor " + secret)
                                     .c_str());
    ASSERT_EQ(made, 0);
    dir.Write("password", wrong + "\n");
    Mqtt_Broker broker({.password_file = (dir / "passwords").string()});
    auto settings = Settings_For(broker.Port());
    settings.Username = "monitor";
    settings.Password_File = (dir / "password").string();
    Feed_Run feed(settings);
    ASSERT_TRUE(feed.Wait_For_Line("not authorised"));
    for (int minute = 5; minute < 8; ++minute)
        feed.Tick(testing::At_Minute(minute));
    // Several more refused attempts happen in 3.5 s, and they must add no lines: the link reports
    // a change of state, not each attempt.
    std::this_thread::sleep_for(3500ms); // several more refused attempts
    const auto lines = feed.Lines();
    ASSERT_EQ(lines.size(), 1u) << lines.back();
    EXPECT_EQ(lines[0], "mqtt: cannot connect to 127.0.0.1:" + std::to_string(broker.Port()) +
                            ": the broker refused: Connection Refused: not authorised; trying "
                            "again, less often while it fails");
    EXPECT_EQ(feed.run.Failed_Count(), "0");
    // The wrong password must appear nowhere in the report.
    for (const auto& line : lines)
        EXPECT_EQ(line.find(wrong), std::string::npos);
    EXPECT_FALSE(feed.link->Connected());
}

// The listener takes the TCP connection but never answers, so the link stays in its connecting
// wait while the ticks run.
TEST(Mqtt_Link, ABrokerThatNeverAnswersHoldsUpNoTick) {
    testing::Silent_Listener silent;
    Feed_Run feed(Settings_For(silent.Port()));
    // Every tick hands its state over and returns while the connection waits for an answer
    // that never comes; the queue keeps the states, and no update fails.
    for (int minute = 5; minute < 25; ++minute)
        feed.Tick(testing::At_Minute(minute));
    EXPECT_EQ(feed.run.Failed_Count(), "0");
    EXPECT_FALSE(feed.link->Connected());
    // Minutes 5 to 24 are 20 ticks, each with one queued state. 20 is well under Queue_Capacity
    // (256), so none was dropped and none was sent.
    EXPECT_EQ(feed.link->Queued(), 20u);
    // The keepalive ends the wait; the link says so once and tries again.
    EXPECT_TRUE(feed.Wait_For_Line("cannot connect to 127.0.0.1:", 30s)) << feed.Lines().size();
}

// The next search starts one past the last match, so overlapping matches count: "aa" in "aaa"
// gives 2.
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A certificate authority and a server certificate for "localhost" signed by it, made with
// openssl in the test's own directory; and a second authority that signed nothing of the
// broker's.
struct Test_Certificates {
    // Four openssl runs: a test CA, an unrelated CA, a P-256 server key with a request for CN
    // localhost, and the server certificate signed by the test CA. -nodes leaves the keys
    // unencrypted, and server.ext adds the DNS name localhost. Any command that fails throws, with
    // its stderr silenced.
    Test_Certificates() {
        dir.Write("server.ext", "subjectAltName=DNS:localhost\n");
        const std::string d = dir.Path().string() + "/";
        const std::string openssl = std::string(TAZEL_OPENSSL_PROGRAM) + " ";
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
        for (const std::string& command : {
                 openssl + "req -x509" + ec + "-keyout " + d + "ca.key -out " + d +
                     "ca.pem -days 2 -subj /CN=Test_CA",
                 openssl + "req -x509" + ec + "-keyout " + d + "other.key -out " + d +
                     "other.pem -days 2 -subj /CN=Other_CA",
                 openssl + "req" + ec + "-keyout " + d + "server.key -out " + d +
                     "server.csr -subj /CN=localhost",
                 openssl + "x509 -req -in " + d + "server.csr -CA " + d + "ca.pem -CAkey " + d +
                     "ca.key -CAcreateserial -out " + d + "server.pem -days 2 -extfile " + d +
                     "server.ext",
             })
            if (std::system((command + " 2>/dev/null").c_str()) != 0)
                throw std::runtime_error("openssl failed: " + command);
    }
    // A path inside the test's temporary directory.
    std::string File(const char* name) const { return (dir / name).string(); }

    testing::Temp_Dir dir;
};

TEST(Mqtt_Link, TlsConnectsOnlyToTheBrokerTheAuthorityVouchesForByName) {
    Test_Certificates certs;
    Mqtt_Broker broker({.cafile = certs.File("ca.pem"),
                        .certfile = certs.File("server.pem"),
                        .keyfile = certs.File("server.key")});
    struct Case {
        const char* name;
        std::string host;
        std::string ca_file;
        const char* line; // what the report says first
    } cases[] = {
        {"the right authority and name", "localhost", certs.File("ca.pem"), "mqtt: connected"},
        {"another authority", "localhost", certs.File("other.pem"), "certificate verify failed"},
        {"a name the certificate does not hold", "127.0.0.1", certs.File("ca.pem"),
         "certificate verify failed"},
    };
    for (const auto& c : cases) {
        auto settings = Settings_For(broker.Port());
        settings.Host = c.host;
        settings.Tls = true;
        settings.Ca_File = c.ca_file;
        Feed_Run feed(settings);
        EXPECT_TRUE(feed.Wait_For_Line(c.line))
            << c.name << ": " << (feed.Lines().empty() ? "" : feed.Lines()[0]);
        const auto lines = feed.Lines();
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_NE(lines[0].find(c.line), std::string::npos) << c.name << ": " << lines[0];
        // In a failure case, a new "OpenSSL Error" in the broker's log shows that another
        // handshake was tried. The report must still hold only its first line.
        if (std::string(c.line) != "mqtt: connected") {
            // A failed handshake is tried again, as any other failure is.
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            // Counted before waiting, so only handshakes after the first line are seen as new.
            const auto before = Count(broker.Log(), "OpenSSL Error");
            while (Count(broker.Log(), "OpenSSL Error") == before &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(50ms);
            EXPECT_GT(Count(broker.Log(), "OpenSSL Error"), before) << c.name;
            EXPECT_FALSE(feed.link->Connected()) << c.name;
            EXPECT_EQ(feed.Lines().size(), 1u) << c.name;
            continue;
        }
        // The subscriber also goes over TLS, trusting the test CA and checking the name localhost.
        Mqtt_Subscriber live(broker.Port(), certs.File("ca.pem"), "localhost");
        feed.Tick(testing::At_Minute(5));
        EXPECT_TRUE(live.Wait_For([&](const auto& all) {
            auto state = Mqtt_Subscriber::Last_On(all, "tazel_morvish/state");
            return state && state->Payload == feed.last_state;
        })) << c.name;
    }
}

} // namespace
} // namespace tazel
