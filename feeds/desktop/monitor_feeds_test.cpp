// The feeds as the monitor starts them: the settings file read with QSettings, and the tray,
// which exists only where the desktop has one (never offscreen).
#include "monitor_feeds.h"
#include "mqtt_broker.h"
#include "settings_file.h"
#include "temp_dir.h"
#include "tray_alerts.h"
#include "update_cycle.h"

#include <QSystemTrayIcon>
#include <QWidget>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace tazel {
namespace {

// Holds what Start returned and every line it reported, in order.
struct Started {
    std::unique_ptr<Monitor_Feeds> feeds;
    std::vector<std::string> lines;
};

Started Start_In(const testing::Temp_Dir& dir, const std::optional<std::string>& ini) {
    // A file is written only when `ini` is given, so nullopt exercises the no-file path.
    if (ini)
        dir.Write(Settings_File_Name, *ini);
    Started started;
    started.feeds = Monitor_Feeds::Start(
        dir.Path(), [&](const std::string& line) { started.lines.push_back(line); });
    return started;
}

TEST(Monitor_Feeds, NoFileOrEveryFeedOffStartsNothing) {
    // In the bad-values case, every enabled feed loses a key, so nothing starts. Each rejected key
    // must still be reported, the alerts lines before the mqtt one.
    struct Case {
        const char* name;
        std::optional<std::string> ini;
        std::vector<std::string> lines;
    } cases[] = {
        {"no file", std::nullopt, {}},
        {"an empty file", "", {}},
        {"both off", "[mqtt]\nenabled=false\n[alerts]\nenabled=false\n", {}},
        {"bad values",
         "[mqtt]\nenabled=true\nport=0\n[alerts]\nenabled=true\nstale_minutes=soon\nsound=on\n",
         {"Tazel_Morvish_Settings.ini: [alerts] sound: unknown key; desktop alerts stay off",
          "Tazel_Morvish_Settings.ini: [alerts] stale_minutes: \"soon\" is not a whole number "
          "from 1 to 1440; desktop alerts stay off",
          "Tazel_Morvish_Settings.ini: [mqtt] port: \"0\" is not a whole number from 1 to 65535; "
          "MQTT publishing stays off"}},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh directory, so no settings file carries over between cases.
        testing::Temp_Dir dir;
        const auto started = Start_In(dir, c.ini);
        EXPECT_EQ(started.feeds, nullptr) << c.name;
        EXPECT_EQ(started.lines, c.lines) << c.name;
    }
}

TEST(Monitor_Feeds, QSettingsGivesEveryValueAsWritten) {
    testing::Temp_Dir dir;
    // Spaces around "=", a value that QSettings splits at its comma, and a quoted value must all
    // come back as written.
    dir.Write("s.ini",
              "[mqtt]\nhost = broker.local\nclient_id = a,b\ntopic_prefix = \"home/grid\"\n"
              "[alerts]\nfailed_ticks=3\n");
    std::vector<std::string> problems;
    const auto entries = Read_Settings_File(dir / "s.ini", problems);
    ASSERT_TRUE(entries);
    EXPECT_TRUE(problems.empty());
    const auto s = Read_Feed_Settings(*entries, problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(s.Mqtt.Host, "broker.local");
    EXPECT_EQ(s.Mqtt.Client_Id, "a,b");
    EXPECT_EQ(s.Mqtt.Topic_Prefix, "home/grid");
    EXPECT_EQ(s.Alerts.Failed_Ticks, 3);
}

TEST(Monitor_Feeds, TheReadmesExampleIsEveryKeyAtItsDefault) {
    testing::Temp_Dir dir;
    const std::string readme = testing::Temp_Dir::Read_Path(TAZEL_README);
    // The 7 skipped characters are the length of the "```ini\n" marker. The text up to the next
    // fence becomes the example file.
    const auto begin = readme.find("```ini\n");
    ASSERT_NE(begin, std::string::npos);
    const auto end = readme.find("```", begin + 7);
    dir.Write("example.ini", readme.substr(begin + 7, end - begin - 7));
    std::vector<std::string> problems;
    const auto entries = Read_Settings_File(dir / "example.ini", problems);
    ASSERT_TRUE(entries);
    // The example must have as many entries as Setting_Keys has keys.
    EXPECT_EQ(entries->size(), Setting_Keys.size());
    const auto s = Read_Feed_Settings(*entries, problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    // Empty entries give the built-in defaults to compare against.
    const auto defaults = Read_Feed_Settings({}, problems);
    EXPECT_EQ(s.Mqtt.Port, defaults.Mqtt.Port);
    EXPECT_EQ(s.Mqtt.Host, defaults.Mqtt.Host);
    EXPECT_EQ(s.Mqtt.Client_Id, "");
    EXPECT_EQ(s.Mqtt.Topic_Prefix, defaults.Mqtt.Topic_Prefix);
    EXPECT_EQ(s.Alerts.Excursion_Holdoff_Minutes, defaults.Alerts.Excursion_Holdoff_Minutes);
}

// A broker that refuses is said for the window's tooltip while it lasts, with how long.
TEST(Monitor_Feeds, ABrokerAwayIsToldForTheWindowWhileItLasts) {
    testing::Temp_Dir dir;
    // Nothing listens on this port, so every attempt is refused.
    const int port = testing::Free_Port();
    auto started = Start_In(dir, "[mqtt]\nenabled=true\nport=" + std::to_string(port) + "\n");
    ASSERT_NE(started.feeds, nullptr);
    std::optional<Monitor_Feeds::Connection_Trouble> trouble;
    // Polls for up to 250 × 20 ms = 5 s until the link first reports trouble.
    for (int i = 0; i < 250 && !trouble; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        trouble = started.feeds->Trouble();
    }
    ASSERT_TRUE(trouble);
    const std::string want = "mqtt: cannot connect to 127.0.0.1:" + std::to_string(port) +
                             ": Connection refused; trying again, less often while it fails " +
                             "(away for ";
    EXPECT_EQ(trouble->Line.substr(0, want.size()), want) << trouble->Line;
    // A few seconds away is far below Notice_After's 5 minutes.
    EXPECT_FALSE(trouble->Notice_Due) << "a notice only after minutes away";
}

TEST(Monitor_Feeds, AlertsWithoutATrayAreNoError) {
    testing::Temp_Dir dir;
    // Only alerts are enabled, so Start returns feeds without an MQTT link.
    auto started = Start_In(dir, "[alerts]\nenabled=true\nfailed_ticks=1\n");
    ASSERT_NE(started.feeds, nullptr);
    EXPECT_TRUE(started.lines.empty());
    EXPECT_EQ(started.feeds->Link(), nullptr);
    QWidget window;
    Monitor m(dir.Path(), [] {});
    m.Form.Morvish_URL_Textbox.Text = "u";
    const auto tick = Timer1_Timer(m); // no web file: a failed tick, which alerts at once
    // The first After_Tick makes the tray. Offscreen there is none, so the alert has nowhere to
    // go, and the call must still return normally.
    started.feeds->After_Tick(tick, window);
    Tray_Alerts tray(window);
    // Shown follows whether the desktop has a tray. Show must run without error either way.
    EXPECT_EQ(tray.Shown(), QSystemTrayIcon::isSystemTrayAvailable());
    tray.Show({"title", "text"});
}

} // namespace
} // namespace tazel
