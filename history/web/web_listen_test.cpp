#include "web_listen.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

TEST(Web_Listen, Reads_Address_And_Port) {
    struct Case {
        std::string_view Text;
        std::optional<std::pair<std::string, int>> Read;
        // Defaults to true, so only the cases that listen beyond the machine itself set it to
        // false.
        bool Loopback = true;
    } cases[] = {
        {"8095", std::pair{"127.0.0.1", 8095}},
        {"0", std::pair{"127.0.0.1", 0}},
        {"127.0.0.1:8095", std::pair{"127.0.0.1", 8095}},
        {"127.1.2.3:80", std::pair{"127.1.2.3", 80}},
        {"localhost:8095", std::pair{"localhost", 8095}},
        {"[::1]:8095", std::pair{"::1", 8095}},
        {"0.0.0.0:8095", std::pair{"0.0.0.0", 8095}, false},
        {"192.168.1.5:8095", std::pair{"192.168.1.5", 8095}, false},
        {"[::]:8095", std::pair{"::", 8095}, false},
        {"", std::nullopt},
        {"65536", std::nullopt},
        {"-1", std::nullopt},
        {"+80", std::nullopt},
        {"80x", std::nullopt},
        {"127.0.0.1:", std::nullopt},
        {":8095", std::nullopt},
        {"example.com:8095", std::nullopt},
        {"::1:8095", std::nullopt},
        {"[nonsense]:8095", std::nullopt},
        {"127.0.0.1:8095:1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const auto read = Read_Listen_Address(c.Text);
        // ASSERT rather than EXPECT: c.Read is dereferenced below, so a text that reads when it
        // should not must end the test before that.
        ASSERT_EQ(read.has_value(), c.Read.has_value());
        if (!read)
            continue;
        EXPECT_EQ(read->Address, c.Read->first);
        EXPECT_EQ(read->Port, c.Read->second);
        EXPECT_EQ(Is_Loopback_Address(read->Address), c.Loopback);
    }
}

} // namespace
} // namespace tazel
