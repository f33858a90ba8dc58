// Word copy and fill: exactly n words, whatever n is modulo the eight-word
// bursts, and nothing before or after them.
#include <gtest/gtest.h>

#include <vector>

#include "zol_wordcopy.h"

namespace {

TEST(WordCopy, CopiesAndFillsExactlyNWords)
{
    for (unsigned n : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 240u, 270u, 1001u}) {
        SCOPED_TRACE(n);
        std::vector<unsigned> src(n + 2), dst(n + 2, 0xA5A5A5A5u);
        for (unsigned i = 0; i < n + 2; i++)
            src[i] = 0x01000193u * (i + 1);
        ZOL_CopyWords(dst.data() + 1, src.data() + 1, n);
        EXPECT_EQ(dst[0], 0xA5A5A5A5u);
        EXPECT_EQ(dst[n + 1], 0xA5A5A5A5u);
        for (unsigned i = 1; i <= n; i++)
            ASSERT_EQ(dst[i], src[i]) << i;

        ZOL_FillWords(dst.data() + 1, 0x12345678u, n);
        EXPECT_EQ(dst[0], 0xA5A5A5A5u);
        EXPECT_EQ(dst[n + 1], 0xA5A5A5A5u);
        for (unsigned i = 1; i <= n; i++)
            ASSERT_EQ(dst[i], 0x12345678u) << i;
    }
}

} // namespace
