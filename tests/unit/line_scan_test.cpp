// The 32-byte scan that finds the line feeds and equals signs of reply lines:
// the vector form that the build uses and the word form of other machines,
// both against a byte loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "platform/byte_scan.hpp"

using namespace divuroz;

TEST(LineScan, FindsEveryLineFeedAndEqualsSign) {
    std::mt19937 random(20261220);
    // The two bytes looked for, and bytes that differ from them in one bit,
    // or only in the high bit.
    const char alphabet[] = {'\n', '=', '\r', 'a', '0', '\0', '\x8a', '\xbd', '\x0b', '\x3c', '\x3e', '\x1d', '\x0e'};
    for (int round = 0; round < 5000; ++round) {
        char bytes[scanWidth];
        ByteMasks expected;
        for (std::size_t i = 0; i < scanWidth; ++i) {
            bytes[i] = alphabet[random() % sizeof alphabet];
            if (bytes[i] == '\n') expected.lineFeeds |= std::uint32_t{1} << i;
            if (bytes[i] == '=') expected.equalSigns |= std::uint32_t{1} << i;
        }
        const ByteMasks got = scanLineFeedsAndEquals(bytes);
        EXPECT_EQ(got.lineFeeds, expected.lineFeeds);
        EXPECT_EQ(got.equalSigns, expected.equalSigns);
        const ByteMasks low = scan_detail::scan16Words(bytes), high = scan_detail::scan16Words(bytes + 16);
        EXPECT_EQ(low.lineFeeds | high.lineFeeds << 16, expected.lineFeeds);
        EXPECT_EQ(low.equalSigns | high.equalSigns << 16, expected.equalSigns);
    }
}
