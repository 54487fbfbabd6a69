/*
 * Tests the strict base64 decoder, the reading of the credential file, the Authorization check
 * against the right header and near misses, and the comparison of secrets byte by byte.
 */
#include "temp_dir.h"
#include "web_auth.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

// Each row pairs an input with its decoding, or nullopt where it must be refused: a missing pad,
// too many pads, data after the padding, a pad inside a group and a character outside the
// alphabet.
TEST(Web_Auth, Decodes_Base64_Strictly) {
    struct Case {
        std::string_view Text;
        std::optional<std::string> Decoded;
    } cases[] = {
        {"", ""},
        {"YQ==", "a"},
        {"YWI=", "ab"},
        {"YWJj", "abc"},
        {"dXNlcjpwYXNz", "user:pass"},
        {"YQ=", std::nullopt},
        {"Y===", std::nullopt},
        {"YQ==YWJj", std::nullopt},
        {"YW=j", std::nullopt},
        {"YWJ*", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Decode_Base64(c.Text), c.Decoded);
    }
}

TEST(Web_Auth, Accepts_Only_The_Files_User_And_Password) {
    testing::Temp_Dir dir;
    // The password holds a colon of its own, so the split must come at the first colon only, and
    // the CRLF and the second line must not join the password.
    dir.Write("auth", "grid:s3cret:with colon\r\nsecond line ignored\n");
    const auto credentials = Web_Credentials::Read_File(dir / "auth");
    // "grid:s3cret:with colon" and near misses.
    EXPECT_TRUE(credentials.Accepts("Basic Z3JpZDpzM2NyZXQ6d2l0aCBjb2xvbg=="));
    // The scheme name matches whatever its case.
    EXPECT_TRUE(credentials.Accepts("basic Z3JpZDpzM2NyZXQ6d2l0aCBjb2xvbg=="));
    EXPECT_FALSE(credentials.Accepts("Basic Z3JpZDpzM2NyZXQ=")); // grid:s3cret
    EXPECT_FALSE(credentials.Accepts("Bearer Z3JpZDpzM2NyZXQ6d2l0aCBjb2xvbg=="));
    EXPECT_FALSE(credentials.Accepts("Basic"));
    EXPECT_FALSE(credentials.Accepts("Basic !!!!"));

    // An empty file, a line without a colon, an empty user and an empty password must each throw,
    // and so must a file that does not exist.
    for (std::string_view bad : {"", "nocolon\n", ":password\n", "user:\n"}) {
        dir.Write("bad", bad);
        EXPECT_THROW(Web_Credentials::Read_File(dir / "bad"), std::runtime_error) << bad;
    }
    EXPECT_THROW(Web_Credentials::Read_File(dir / "missing"), std::runtime_error);
}

TEST(Web_Auth, Same_Secret_Compares_Every_Byte) {
    EXPECT_TRUE(Same_Secret("abc", "abc"));
    EXPECT_FALSE(Same_Secret("abc", "abd"));
    EXPECT_FALSE(Same_Secret("abc", "abcd"));
    EXPECT_FALSE(Same_Secret("", "a"));
    // Both hold the same C string, but the lengths differ, so the comparison must count the
    // trailing NUL and not stop at it.
    EXPECT_FALSE(Same_Secret(std::string_view("a\0", 2), "a"));
}

} // namespace
} // namespace tazel
