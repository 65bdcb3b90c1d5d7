// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The byte scans: the classes of the bytes of 16-byte blocks, their order
// against a block of bounds, and the 32-byte scans of reply lines, by the kernel that the build uses and by the
// portable word kernel, its model, both against a byte loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <type_traits>

#include "platform/scan/scan.hpp"
#include "platform/scan/word.hpp"

using namespace divuroz;

namespace {

// Bits of the bytes of `bytes[0..16)` that `is` holds for.
template <class Predicate>
std::uint32_t reference(const char* bytes, Predicate is) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < blockSize; ++i) {
        if (is(static_cast<unsigned char>(bytes[i]))) bits |= std::uint32_t{1} << i;
    }
    return bits;
}

}  // namespace

TEST(ByteClasses, MatchEveryByteInBothForms) {
    // The bounds of every range and its neighbours, in both halves of the byte
    // values, and every byte value at every place.
    std::mt19937 random(20261220);
    const auto check = [](const char* bytes) {
        const Block block = loadBlock(bytes);
        const scan::word::Block words = scan::word::loadBlock(bytes);
        const struct {
            char lo, hi;
        } ranges[] = {{'0', '9'}, {'3', '9'},   {'6', '9'}, {'.', '.'},
                      {':', ':'}, {'\n', '\n'}, {'=', '='}, {'\0', '\0'}};
        for (const auto& r : ranges) {
            const auto lo = static_cast<unsigned char>(r.lo), hi = static_cast<unsigned char>(r.hi);
            const std::uint32_t expected = reference(bytes, [&](unsigned char c) { return c >= lo && c <= hi; });
            EXPECT_EQ(between(block, r.lo, r.hi), expected) << r.lo << r.hi;
            EXPECT_EQ(scan::word::between(words, r.lo, r.hi), expected) << r.lo << r.hi;
            if (lo == hi) {
                EXPECT_EQ(equalTo(block, r.lo), expected) << r.lo;
                EXPECT_EQ(scan::word::equalTo(words, r.lo), expected) << r.lo;
            }
        }
        const std::uint32_t hex = reference(bytes, [](unsigned char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        });
        EXPECT_EQ(hexDigits(block), hex);
        EXPECT_EQ(scan::word::hexDigits(words), hex);
        const std::uint32_t either = reference(bytes, [](unsigned char c) { return c == '\n' || c == '='; });
        EXPECT_EQ(equalToEither(block, '\n', '='), either);
        EXPECT_EQ(scan::word::equalToEither(words, '\n', '='), either);
    };
    char bytes[blockSize];
    for (int value = 0; value < 256; ++value) {
        for (std::size_t at = 0; at < blockSize; ++at) {
            for (std::size_t i = 0; i < blockSize; ++i) bytes[i] = "09af:./="[(i + at) % 8];
            bytes[at] = static_cast<char>(value);
            check(bytes);
        }
    }
    const char edges[] = {'/', '0', '2', '3',  '5', '6',  '9',    ':',    '@',    'A',    'F',    'G',    '`',
                          'a', 'f', 'g', '\n', '=', '\0', '\x7f', '\x80', '\xb0', '\xb9', '\xc1', '\xe6', '\xff'};
    for (int round = 0; round < 5000; ++round) {
        for (char& b : bytes) b = edges[random() % sizeof edges];
        check(bytes);
    }
}

TEST(ByteOrder, AboveBelowAndSameForEveryPairOfBytesInBothForms) {
    // Every pair of byte values, a block's and a bound's, at every place.
    char bytes[blockSize], bound[blockSize];
    for (int value = 0; value < 256; ++value) {
        for (int limit = 0; limit < 256; ++limit) {
            std::uint32_t over = 0, under = 0, same = 0;
            for (std::size_t i = 0; i < blockSize; ++i) {
                const auto b = static_cast<unsigned char>(value + 17 * i),
                           l = static_cast<unsigned char>(limit + 31 * i);
                bytes[i] = static_cast<char>(b);
                bound[i] = static_cast<char>(l);
                if (b > l) over |= std::uint32_t{1} << i;
                if (b < l) under |= std::uint32_t{1} << i;
                if (b == l) same |= std::uint32_t{1} << i;
            }
            EXPECT_EQ(above(loadBlock(bytes), loadBlock(bound)), over);
            EXPECT_EQ(below(loadBlock(bytes), loadBlock(bound)), under);
            EXPECT_EQ(scan::word::above(scan::word::loadBlock(bytes), scan::word::loadBlock(bound)), over);
            EXPECT_EQ(scan::word::below(scan::word::loadBlock(bytes), scan::word::loadBlock(bound)), under);
            EXPECT_EQ(sameAs(loadBlock(bytes), loadBlock(bound)), same);
            EXPECT_EQ(scan::word::sameAs(scan::word::loadBlock(bytes), scan::word::loadBlock(bound)), same);
            if (HasFailure()) return;
        }
    }
}

TEST(LineScan, FindsEveryLineFeedAndEqualsSign) {
    std::mt19937 random(20261220);
    // The two bytes looked for, and bytes that differ from them in one bit,
    // or only in the high bit.
    const char alphabet[] = {'\n', '=', '\r', 'a', '0', '\0', '\x8a', '\xbd', '\x0b', '\x3c', '\x3e', '\x1d', '\x0e'};
    for (int round = 0; round < 5000; ++round) {
        char bytes[scanWidth];
        std::uint32_t lineFeeds = 0, equalSigns = 0;
        for (std::size_t i = 0; i < scanWidth; ++i) {
            bytes[i] = alphabet[random() % sizeof alphabet];
            if (bytes[i] == '\n') lineFeeds |= std::uint32_t{1} << i;
            if (bytes[i] == '=') equalSigns |= std::uint32_t{1} << i;
        }
        EXPECT_EQ(equalTo32(bytes, '\n'), lineFeeds);
        EXPECT_EQ(equalTo32(bytes, '='), equalSigns);
        EXPECT_EQ(equalToEither32(bytes, '\n', '='), lineFeeds | equalSigns);
    }
}

TEST(ByteClasses, ComeFromTheKernelTheBuildAsksFor) {
#if defined(DIVUROZ_SCAN_PORTABLE)
    EXPECT_TRUE((std::is_same_v<Block, scan::word::Block>)) << "DIVUROZ_SCAN=portable takes the word kernel";
#elif defined(__SSE2__)
    EXPECT_TRUE((std::is_same_v<Block, scan::sse2::Block>));
#elif defined(__aarch64__) && defined(__ARM_NEON)
    EXPECT_TRUE((std::is_same_v<Block, scan::neon::Block>));
#else
    EXPECT_TRUE((std::is_same_v<Block, scan::word::Block>));
#endif
}
