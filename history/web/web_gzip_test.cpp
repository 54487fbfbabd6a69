/*
 * Checks the gzip output by inflating it with zlib in gzip mode: the stream form fed 300 short
 * lines, the one-call form, empty input, and which Accept-Encoding headers take gzip.
 */
#include "web_gzip.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace tazel {
namespace {

// Inflates until zlib returns anything but Z_OK. Expecting Z_STREAM_END catches output that lacks
// its trailer or is damaged.
std::string Gunzip(std::string_view gz) {
    z_stream z{};
    inflateInit2(&z, 15 + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    std::string out;
    char buffer[4096];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    EXPECT_EQ(status, Z_STREAM_END);
    return out;
}

TEST(Web_Gzip, Pieces_Unzip_To_The_Whole) {
    std::string whole;
    Gzip_Stream stream;
    std::string gz;
    // The pieces are far smaller than the compressor's output buffer, so Add often returns
    // nothing, and the whole depends on Finish giving out everything held back.
    for (int day = 0; day < 300; ++day) {
        const std::string piece = "2014-01-01T00:" + std::to_string(day) + ",CST,60.001\r\n";
        whole += piece;
        gz += stream.Add(piece);
    }
    gz += stream.Finish();
    EXPECT_EQ(Gunzip(gz), whole);
    EXPECT_EQ(Gunzip(Gzip(whole)), whole);
    EXPECT_EQ(Gunzip(Gzip("")), "");
}

TEST(Web_Gzip, Takes_Gzip_Only_Where_The_Client_Does) {
    struct Case {
        std::string_view Header;
        bool Takes;
    } cases[] = {
        {"gzip, deflate, br, zstd", true},
        {"br", false},
        {"", false},
        {"gzip;q=0", false},
        {"gzip; q=0.000", false},
        {"gzip;q=0.5", true},
        {"identity, x-gzip", true},
        {"gzipped", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Accepts_Gzip(c.Header), c.Takes) << c.Header;
}

} // namespace
} // namespace tazel
