#include "monitor_options.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

TEST(Monitor_Options, Reads_Each_Option) {
    EXPECT_FALSE(Parse_Monitor_Arguments({}).Work_Dir);
    const auto options = Parse_Monitor_Arguments({"--no-window", "--workdir", "/tmp/x"});
    EXPECT_EQ(options.Work_Dir, std::filesystem::path("/tmp/x"));
    EXPECT_TRUE(options.No_Window);
    EXPECT_FALSE(options.Data_Dir);
    EXPECT_TRUE(Parse_Monitor_Arguments({"--data-dir"}).Data_Dir);
    // A directory named like an option is still a directory.
    EXPECT_EQ(Parse_Monitor_Arguments({"--workdir", "--no-window"}).Work_Dir,
              std::filesystem::path("--no-window"));
    EXPECT_TRUE(Parse_Monitor_Arguments({"--help", "--bogus"}).Help);
}

TEST(Monitor_Options, Refuses_Bad_Usage_In_One_Line) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--workdir"}, "--workdir needs a directory"},
        {{"--workdir", ""}, "--workdir needs a directory"},
        {{"--workdir", "a", "--workdir", "b"}, "--workdir given twice"},
        {{"--data-dir", "--workdir", "a"}, "give one"},
        {{"--windowless"}, "unknown option '--windowless'"},
        {{"somewhere"}, "unexpected argument 'somewhere'"},
    };
    for (const auto& c : cases) {
        try {
            Parse_Monitor_Arguments(c.args);
            ADD_FAILURE() << "accepted " << c.args[0];
        } catch (const Monitor_Usage_Error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

} // namespace
} // namespace tazel
