// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The portable kernel: classifies the 16 bytes of a block with arithmetic on
// two 64-bit words. Machines without a vector kernel of their own use it, a
// build with DIVUROZ_SCAN=portable forces it, and the tests take it as the
// model of the others.
#pragma once

#include <cstdint>

#include "platform/padded_text.hpp"

namespace divuroz::scan::word {

struct Block {
    std::uint64_t low, high;  // bytes 0 to 7 and 8 to 15
};

inline Block loadBlock(const char* p) { return {littleEndianWord(p), littleEndianWord(p + 8)}; }

inline constexpr std::uint64_t ones = 0x0101010101010101ULL;
inline constexpr std::uint64_t low7 = ones * 0x7f;
inline constexpr std::uint64_t high1 = ones * 0x80;

// Gathers the high bits of the eight bytes, byte i to bit i.
inline std::uint32_t highBits(std::uint64_t marked) {
    return static_cast<std::uint32_t>(((marked >> 7) * 0x0102040810204080ULL) >> 56);
}

// The high bit of each byte of w set exactly when it lies in [lo, hi], both
// below 0x80. No byte carries into the next: each sum stays below 0x100.
inline std::uint64_t inRange(std::uint64_t w, unsigned char lo, unsigned char hi) {
    const std::uint64_t x = w & low7;
    const std::uint64_t atLeastLo = x + ones * (0x80 - lo);
    const std::uint64_t aboveHi = x + ones * (0x7f - hi);
    return atLeastLo & ~aboveHi & ~w & high1;
}

inline std::uint32_t between(Block b, char lo, char hi) {
    const auto l = static_cast<unsigned char>(lo), h = static_cast<unsigned char>(hi);
    return highBits(inRange(b.low, l, h)) | highBits(inRange(b.high, l, h)) << 8;
}

inline std::uint32_t equalTo(Block b, char c) { return between(b, c, c); }

inline std::uint32_t equalToEither(Block b, char c, char d) { return equalTo(b, c) | equalTo(b, d); }

inline std::uint32_t hexDigits(Block b) {
    auto hex = [](std::uint64_t w) { return inRange(w, '0', '9') | inRange(w | ones * 0x20, 'a', 'f'); };
    return highBits(hex(b.low)) | highBits(hex(b.high)) << 8;
}

// The high bit of each byte of x set exactly when it is at least the byte of
// y at the same place, both read as unsigned. The low seven bits are
// compared by a subtraction that cannot borrow from the next byte (each
// byte of x | high1 is above each of y & low7); the high bits decide where
// they differ.
inline std::uint64_t atLeast(std::uint64_t x, std::uint64_t y) {
    const std::uint64_t lowAtLeast = (x | high1) - (y & low7);
    return ((x & ~y) | (~(x ^ y) & lowAtLeast)) & high1;
}

inline std::uint32_t above(Block b, Block bound) {
    return highBits(~atLeast(bound.low, b.low) & high1) | highBits(~atLeast(bound.high, b.high) & high1) << 8;
}

inline std::uint32_t below(Block b, Block bound) { return above(bound, b); }

// The high bit of each byte of w set exactly when the byte is 0: adding 0x7f
// to its low seven bits sets its high bit unless they are all clear, and
// never carries into the next byte.
inline std::uint64_t zeroBytes(std::uint64_t w) { return ~(((w & low7) + low7) | w) & high1; }

inline std::uint32_t sameAs(Block b, Block bound) {
    return highBits(zeroBytes(b.low ^ bound.low)) | highBits(zeroBytes(b.high ^ bound.high)) << 8;
}

}  // namespace divuroz::scan::word
