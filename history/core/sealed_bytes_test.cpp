#include "sealed_bytes.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tazel {
namespace {

// Pieces of every size a block meets (small ones that fill blocks, one over a quarter of a block,
// one bigger than a block), kept in two stores of which one takes the other over: each reads
// back as it was given, wherever it ended up.
TEST(Sealed_Bytes, Every_Piece_Reads_Back_As_Kept_Across_Blocks_And_Stores) {
    std::vector<std::string> pieces;
    for (int i = 0; i < 600; ++i)
        pieces.push_back(std::string(7'000 + i * 13, static_cast<char>('a' + i % 26)));
    pieces.insert(pieces.begin() + 100, std::string(Sealed_Bytes::Block_Size / 2, 'Q'));
    pieces.insert(pieces.begin() + 400, std::string(Sealed_Bytes::Block_Size + 5, 'Z'));

    Sealed_Bytes first, later;
    std::vector<std::string_view> kept;
    for (size_t i = 0; i < pieces.size(); ++i)
        kept.push_back((i < pieces.size() / 2 ? first : later).Keep(pieces[i]));
    first.Adopt(std::move(later));
    // Kept after the adoption: the last block's room is still used.
    kept.push_back(first.Keep("after"));
    pieces.push_back("after");

    std::int64_t total = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        ASSERT_EQ(kept[i], pieces[i]) << i;
        total += static_cast<std::int64_t>(pieces[i].size());
    }
    EXPECT_EQ(first.Bytes_Held(), total);
    EXPECT_EQ(later.Bytes_Held(), 0);
    EXPECT_TRUE(first.Keep("").empty());
}

} // namespace
} // namespace tazel
