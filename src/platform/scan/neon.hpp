// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The arm64 kernel, the home platform's: classifies the 16 bytes of a block
// with NEON, which every 64-bit Arm processor has.
#pragma once

#include <arm_neon.h>

#include <cstdint>

namespace divuroz::scan::neon {

struct Block {
    uint8x16_t bytes;
};

inline Block loadBlock(const char* p) { return {vld1q_u8(reinterpret_cast<const std::uint8_t*>(p))}; }

// One bit per byte: each lane that matched keeps its own bit of a byte, and
// the lanes of each half are added up.
inline std::uint32_t bitsOf(uint8x16_t matched) {
    static constexpr std::uint8_t weights[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t bits = vandq_u8(matched, vld1q_u8(weights));
    return static_cast<std::uint32_t>(vaddv_u8(vget_low_u8(bits))) |
           static_cast<std::uint32_t>(vaddv_u8(vget_high_u8(bits))) << 8;
}

inline uint8x16_t inRange(uint8x16_t bytes, char lo, char hi) {
    const uint8x16_t offset = vsubq_u8(bytes, vdupq_n_u8(static_cast<std::uint8_t>(lo)));
    return vcleq_u8(offset, vdupq_n_u8(static_cast<std::uint8_t>(hi - lo)));
}

inline std::uint32_t equalTo(Block b, char c) {
    return bitsOf(vceqq_u8(b.bytes, vdupq_n_u8(static_cast<std::uint8_t>(c))));
}

inline std::uint32_t equalToEither(Block b, char c, char d) {
    return bitsOf(vorrq_u8(vceqq_u8(b.bytes, vdupq_n_u8(static_cast<std::uint8_t>(c))),
                           vceqq_u8(b.bytes, vdupq_n_u8(static_cast<std::uint8_t>(d)))));
}

inline std::uint32_t between(Block b, char lo, char hi) { return bitsOf(inRange(b.bytes, lo, hi)); }

inline std::uint32_t hexDigits(Block b) {
    const uint8x16_t lower = vorrq_u8(b.bytes, vdupq_n_u8(0x20));
    return bitsOf(vorrq_u8(inRange(b.bytes, '0', '9'), inRange(lower, 'a', 'f')));
}

inline std::uint32_t above(Block b, Block bound) { return bitsOf(vcgtq_u8(b.bytes, bound.bytes)); }

inline std::uint32_t below(Block b, Block bound) { return bitsOf(vcltq_u8(b.bytes, bound.bytes)); }

inline std::uint32_t sameAs(Block b, Block bound) { return bitsOf(vceqq_u8(b.bytes, bound.bytes)); }

}  // namespace divuroz::scan::neon
