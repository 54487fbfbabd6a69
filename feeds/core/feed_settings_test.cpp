/*
 * Checks Read_Feed_Settings against the settings table. No entries give every default with both
 * feeds off, and writing each table default back yields no problem. The port follows TLS unless
 * given. Each kind of bad entry gives exactly one problem line that names the key and turns off
 * only its own section's feed.
 */
#include "feed_settings.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

Feed_Settings Read(const Setting_Entries& entries, std::vector<std::string>& problems) {
    return Read_Feed_Settings(entries, problems);
}

TEST(Feed_Settings, NoEntriesLeaveEveryFeedOffAtItsDefaults) {
    std::vector<std::string> problems;
    // With no entries, Port's 1883 comes from the fill-in based on TLS, and the other values come
    // from the table's defaults.
    const auto s = Read({}, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_FALSE(s.Mqtt.Enabled);
    EXPECT_EQ(s.Mqtt.Host, "127.0.0.1");
    EXPECT_EQ(s.Mqtt.Port, 1883);
    EXPECT_EQ(s.Mqtt.Topic_Prefix, "tazel_morvish");
    EXPECT_EQ(s.Mqtt.Discovery_Prefix, "homeassistant");
    EXPECT_EQ(s.Mqtt.Keepalive, 60);
    EXPECT_FALSE(s.Mqtt.Tls);
    EXPECT_FALSE(s.Alerts.Enabled);
    EXPECT_EQ(s.Alerts.Excursion_Holdoff_Minutes, 10);
    EXPECT_EQ(s.Alerts.Failed_Ticks, 10);
    EXPECT_EQ(s.Alerts.Stale_Minutes, 5);
}

TEST(Feed_Settings, EveryKeyTakesItsOwnDefaultWritten) {
    // The README's example writes each default; reading it back must change nothing.
    Setting_Entries entries;
    // Section and key are joined with '/' as in the file reader's entries, e.g. "mqtt/port" with
    // its empty default, which the port reader accepts.
    for (const auto& key : Setting_Keys)
        entries.emplace_back(std::string(key.Section) + "/" + std::string(key.Key),
                             std::string(key.Default));
    std::vector<std::string> problems;
    Read(entries, problems);
    // problems.front() is evaluated only when the expectation fails, so it is never read from an
    // empty vector.
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST(Feed_Settings, ThePortFollowsTlsUnlessGiven) {
    testing::Temp_Dir dir;
    // With mqtt left disabled, the cross-checks do not run, so this file is stored but never
    // opened.
    dir.Write("ca.pem", "x");
    std::vector<std::string> problems;
    const std::string ca = (dir / "ca.pem").string();
    EXPECT_EQ(Read({{"mqtt/tls", "true"}, {"mqtt/ca_file", ca}}, problems).Mqtt.Port, 8883);
    // "TRUE" shows that the bool reader ignores case, and the explicit port wins over the TLS
    // default.
    EXPECT_EQ(Read({{"mqtt/tls", "TRUE"}, {"mqtt/ca_file", ca}, {"mqtt/port", "9000"}}, problems)
                  .Mqtt.Port,
              9000);
    // One problems vector collects both reads, so neither read may add a line.
    EXPECT_TRUE(problems.empty());
}

TEST(Feed_Settings, AProblemNamesTheKeyAndTurnsOnlyItsFeedOff) {
    testing::Temp_Dir dir;
    // A known password sits in the file so that each case can check it never appears in a problem
    // line.
    dir.Write("password", "hunter2\n");
    const std::string password = (dir / "password").string();
    // Each case gives its entries, the single expected problem line, and which feeds end up on.
    struct Case {
        Setting_Entries entries;
        std::string line; // the one problem line
        bool mqtt_on;
        bool alerts_on;
    } cases[] = {
        {{{"mqtt/enabled", "yes"}},
         "Tazel_Morvish_Settings.ini: [mqtt] enabled: \"yes\" is neither true nor false; MQTT "
         "publishing stays off",
         false,
         false},
        {{{"mqtt/enabled", "true"}, {"mqtt/port", "70000"}, {"alerts/enabled", "true"}},
         "Tazel_Morvish_Settings.ini: [mqtt] port: \"70000\" is not a whole number from 1 to "
         "65535; MQTT publishing stays off",
         false,
         true},
        {{{"mqtt/enabled", "true"}, {"mqtt/keepalive", "2"}},
         "Tazel_Morvish_Settings.ini: [mqtt] keepalive: \"2\" is not a whole number from 5 to "
         "3600; MQTT publishing stays off",
         false,
         false},
        {{{"mqtt/enabled", "true"}, {"mqtt/topic_prefix", "grid/#"}},
         "Tazel_Morvish_Settings.ini: [mqtt] topic_prefix: \"grid/#\" holds an MQTT wildcard "
         "(+ or #); MQTT publishing stays off",
         false,
         false},
        {{{"mqtt/enabled", "true"}, {"mqtt/topic_prefix", "grid/"}},
         "Tazel_Morvish_Settings.ini: [mqtt] topic_prefix: \"grid/\" has an empty topic level; "
         "MQTT publishing stays off",
         false,
         false},
        {{{"mqtt/enabled", "true"}, {"mqtt/discovery_prefix", "ha/+"}},
         "Tazel_Morvish_Settings.ini: [mqtt] discovery_prefix: \"ha/+\" holds an MQTT wildcard "
         "(+ or #); MQTT publishing stays off",
         false,
         false},
        {{{"mqtt/enabled", "true"}, {"mqtt/discovery_prefix", "homeassistant/"}},
         "Tazel_Morvish_Settings.ini: [mqtt] discovery_prefix: \"homeassistant/\" has an empty "
         "topic level; MQTT publishing stays off",
         false,
         false},
        {{{"mqtt/enabled", "true"}, {"mqtt/web_url", "grid.local:8095"}},
         "Tazel_Morvish_Settings.ini: [mqtt] web_url: \"grid.local:8095\" is not an http:// or "
         "https:// address; MQTT publishing stays off",
         false,
         false},
        {{{"mqtt/enabled", "true"}, {"mqtt/host", "my broker"}},
         "Tazel_Morvish_Settings.ini: [mqtt] host: \"my broker\" holds a blank or a control "
         "character; MQTT publishing stays off",
         false,
         false},
        {{{"mqtt/enabled", "true"}, {"mqtt/tls", "true"}},
         "Tazel_Morvish_Settings.ini: [mqtt] ca_file: TLS needs the certificate authority the "
         "broker's certificate is checked against; MQTT publishing stays off",
         false,
         false},
        {{{"mqtt/enabled", "true"}, {"mqtt/password_file", password}},
         "Tazel_Morvish_Settings.ini: [mqtt] password_file: a password needs a username; MQTT "
         "publishing stays off",
         false,
         false},
        {{{"mqtt/enabled", "true"}, {"mqtt/username", "u"}, {"mqtt/password_file", "/nowhere"}},
         "Tazel_Morvish_Settings.ini: [mqtt] password_file: \"/nowhere\" is not a file; MQTT "
         "publishing stays off",
         false,
         false},
        {{{"mqtt/enabled", "true"}, {"mqtt/verify", "false"}, {"alerts/enabled", "true"}},
         "Tazel_Morvish_Settings.ini: [mqtt] verify: unknown key; MQTT publishing stays off",
         false,
         true},
        {{{"mqtt/enabled", "true"}, {"alerts/enabled", "true"}, {"alerts/failed_ticks", "0"}},
         "Tazel_Morvish_Settings.ini: [alerts] failed_ticks: \"0\" is not a whole number from 1 "
         "to 100000; desktop alerts stay off",
         true,
         false},
        {{{"mqtt/enabled", "true"}, {"alerts/enabled", "true"}, {"alerts/stale_minutes", "5m"}},
         "Tazel_Morvish_Settings.ini: [alerts] stale_minutes: \"5m\" is not a whole number from "
         "1 to 1440; desktop alerts stay off",
         true,
         false},
        {{{"mqtt/enabled", "true"}, {"alert/enabled", "true"}},
         "Tazel_Morvish_Settings.ini: [alert] enabled: unknown section or key",
         true,
         false},
        {{{"mqtt/enabled", "true"}, {"enabled", "true"}},
         "Tazel_Morvish_Settings.ini: [General] enabled: unknown section or key",
         true,
         false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> problems;
        const auto s = Read(c.entries, problems);
        // Every case yields exactly one line. A reader failure during the entries marks mqtt bad,
        // which skips the cross-checks and file checks that could add more lines.
        ASSERT_EQ(problems.size(), 1u) << c.line;
        EXPECT_EQ(problems[0], c.line);
        // With enabled = yes, the bad value never sets Enabled. With port 70000, Enabled was set
        // and is forced off at the end, while alerts stay on because only mqtt was marked bad.
        EXPECT_EQ(s.Mqtt.Enabled, c.mqtt_on) << c.line;
        // Unknown sections such as "alert" and "General" mark neither feed. That is why mqtt stays
        // on in those cases and alerts stay at their default off.
        EXPECT_EQ(s.Alerts.Enabled, c.alerts_on) << c.line;
        // Only the password file's path can reach a problem line, because Readable_File opens the
        // file without reading it.
        EXPECT_EQ(problems[0].find("hunter2"), std::string::npos);
    }
}

} // namespace
} // namespace tazel
