/*
 * Checks that Parse_Monitor_Arguments fills each option from its argument and refuses bad usage.
 * Each refusal must be a Monitor_Usage_Error whose message holds the expected phrase and fits on
 * one line.
 */
#include "monitor_options.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

TEST(Monitor_Options, Reads_Each_Option) {
    EXPECT_FALSE(Parse_Monitor_Arguments({}).Work_Dir);
    // Options read in any order; --workdir takes only the argument after it.
    const auto options = Parse_Monitor_Arguments({"--no-window", "--workdir", "/tmp/x"});
    EXPECT_EQ(options.Work_Dir, std::filesystem::path("/tmp/x"));
    EXPECT_TRUE(options.No_Window);
    EXPECT_FALSE(options.Data_Dir);
    EXPECT_TRUE(Parse_Monitor_Arguments({"--data-dir"}).Data_Dir);
    // A directory named like an option is still a directory.
    EXPECT_EQ(Parse_Monitor_Arguments({"--workdir", "--no-window"}).Work_Dir,
              std::filesystem::path("--no-window"));
    // --help returns before "--bogus" is looked at.
    EXPECT_TRUE(Parse_Monitor_Arguments({"--help", "--bogus"}).Help);
    EXPECT_FALSE(Parse_Monitor_Arguments({}).Metrics);
    EXPECT_EQ(Parse_Monitor_Arguments({"--metrics", "8096"}).Metrics,
              (Metrics_Address{"127.0.0.1", 8096}));
    EXPECT_EQ(Parse_Monitor_Arguments({"--metrics", "0.0.0.0:9"}).Metrics,
              (Metrics_Address{"0.0.0.0", 9}));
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
        {{"--metrics"}, "--metrics needs a port"},
        {{"--metrics", "80", "--metrics", "81"}, "--metrics given twice"},
        {{"--metrics", "0"}, "not a port from 1 to 65535"},
        {{"--metrics", "65536"}, "not a port from 1 to 65535"},
        {{"--metrics", "127.0.0.1:"}, "not a port"},
        {{"--metrics", "80x"}, "not a port"},
        {{"--metrics", "localhost:80"}, "not an IPv4 address"},
        {{"--metrics", "[::1]:80"}, "not an IPv4 address"},
    };
    // Every case must throw; one that returns is reported, naming its first argument.
    for (const auto& c : cases) {
        try {
            Parse_Monitor_Arguments(c.args);
            ADD_FAILURE() << "accepted " << c.args[0];
        } catch (const Monitor_Usage_Error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
            // No newline anywhere in the message keeps it to the promised one line.
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

} // namespace
} // namespace tazel
