/*
 * Tests that topics a file remembers from earlier starts, but which this start does not publish,
 * come back as retired. They appear as empty configs ahead of the current ones until
 * Forget_Retired runs. Only plain config topics qualify, and the retired list is capped.
 */
#include "published_configs.h"
#include "temp_dir.h"
#include "text_lines.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

// Connect_Set marks a removal as a config with an empty payload, so such a config is shown with
// "(removed)".
std::vector<std::string> Topics(const std::vector<Discovery_Config>& configs) {
    std::vector<std::string> topics;
    for (const auto& config : configs)
        topics.push_back(config.Topic + (config.Payload.empty() ? " (removed)" : ""));
    return topics;
}

TEST(Published_Configs, AConfigNoLongerPublishedIsRemovedUntilAConnectionTookTheSet) {
    testing::Temp_Dir dir;
    const auto file = dir / Published_Configs_Name;
    const std::vector<Discovery_Config> first = {{"ha/sensor/a/x/config", "{1}"},
                                                 {"ha/sensor/a/y/config", "{2}"}};
    const std::vector<Discovery_Config> second = {{"ha/sensor/a/x/config", "{1}"},
                                                  {"ha/sensor/a/z/config", "{3}"}};
    {
        // With no file, nothing is retired; Remember then writes x and y.
        Published_Configs start(file, first); // no file yet: nothing to remove
        EXPECT_EQ(start.Connect_Set(), first);
        start.Remember();
    }
    {
        // The file lists x and y; y is not in this start's configs, so it is retired and comes
        // first, while x is already among the configs and is not.
        Published_Configs start(file, second);
        EXPECT_EQ(Topics(start.Connect_Set()),
                  (std::vector<std::string>{"ha/sensor/a/y/config (removed)",
                                            "ha/sensor/a/x/config", "ha/sensor/a/z/config"}));
        // Writes this start's x and z, then the retired y, so the next start reads y back as
        // retired again.
        start.Remember();
        // Stopped before any broker took it: the next start still removes it.
    }
    Published_Configs start(file, second);
    EXPECT_EQ(start.Retired(), std::vector<std::string>{"ha/sensor/a/y/config"});
    start.Remember();
    // Rewrites the file with x and z only and clears the retired list, so a fresh instance retires
    // nothing.
    start.Forget_Retired();
    EXPECT_EQ(Published_Configs(file, second).Connect_Set(), second);
    EXPECT_EQ(dir.Read(Published_Configs_Name), "ha/sensor/a/x/config\r\nha/sensor/a/z/config\r\n");
}

TEST(Published_Configs, OnlyConfigTopicsAreEverEmptied) {
    testing::Temp_Dir dir;
    // Only the first line qualifies: the state topic and "ha/#" do not end in "/config",
    // "ha/+/a/b/config" holds a wildcard, and the empty line matches nothing.
    dir.Write(std::string(Published_Configs_Name),
              "ha/sensor/a/old/config\r\ntazel_morvish/state\r\nha/#\r\nha/+/a/b/config\r\n\r\n");
    Published_Configs start(dir / Published_Configs_Name, {{"ha/sensor/a/x/config", "{}"}});
    EXPECT_EQ(start.Retired(), std::vector<std::string>{"ha/sensor/a/old/config"});
}

TEST(Published_Configs, TheOldestRetiredAreForgottenBeyondTheLimit) {
    testing::Temp_Dir dir;
    std::vector<std::string> lines;
    // This gives 266 distinct config topics, none of them published now; the cap keeps the first
    // 256 in file order and drops the last ten.
    for (size_t i = 0; i < Most_Retired_Remembered + 10; ++i)
        lines.push_back("ha/sensor/n" + std::to_string(i) + "/x/config");
    dir.Write(std::string(Published_Configs_Name), Join_Lines(lines));
    Published_Configs start(dir / Published_Configs_Name, {});
    ASSERT_EQ(start.Retired().size(), Most_Retired_Remembered);
    EXPECT_EQ(start.Retired().front(), lines.front());
}

} // namespace
} // namespace tazel
