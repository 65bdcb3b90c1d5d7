// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The x86-64 kernel: classifies the 16 bytes of a block with SSE2, which
// every x86-64 processor has.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace divuroz::scan::sse2 {

struct Block {
    __m128i bytes;
};

inline Block loadBlock(const char* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }

inline std::uint32_t bitsOf(__m128i matched) { return static_cast<std::uint32_t>(_mm_movemask_epi8(matched)); }

// All ones in each byte that lies in [lo, hi], unsigned, both below 0x80:
// moved by 0x80 - lo, those bytes are the hi - lo + 1 lowest of the signed
// bytes, -128 to hi - lo - 128, which one signed compare finds.
inline __m128i inRange(__m128i bytes, char lo, char hi) {
    const __m128i moved = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - lo)));
    return _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(hi - lo - 127)), moved);
}

inline std::uint32_t equalTo(Block b, char c) { return bitsOf(_mm_cmpeq_epi8(b.bytes, _mm_set1_epi8(c))); }

inline std::uint32_t equalToEither(Block b, char c, char d) {
    return bitsOf(_mm_or_si128(_mm_cmpeq_epi8(b.bytes, _mm_set1_epi8(c)), _mm_cmpeq_epi8(b.bytes, _mm_set1_epi8(d))));
}

inline std::uint32_t between(Block b, char lo, char hi) { return bitsOf(inRange(b.bytes, lo, hi)); }

inline std::uint32_t hexDigits(Block b) {
    const __m128i lower = _mm_or_si128(b.bytes, _mm_set1_epi8(0x20));
    return bitsOf(_mm_or_si128(inRange(b.bytes, '0', '9'), inRange(lower, 'a', 'f')));
}

// The bytes of b above the byte of `bound` at the same place, both read as
// unsigned: subtracting the bound with saturation leaves zero elsewhere.
inline std::uint32_t above(Block b, Block bound) {
    return bitsOf(_mm_cmpeq_epi8(_mm_subs_epu8(b.bytes, bound.bytes), _mm_setzero_si128())) ^ 0xffff;
}

inline std::uint32_t below(Block b, Block bound) { return above(bound, b); }

inline std::uint32_t sameAs(Block b, Block bound) { return bitsOf(_mm_cmpeq_epi8(b.bytes, bound.bytes)); }

}  // namespace divuroz::scan::sse2
