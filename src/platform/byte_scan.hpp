// Finding the line feeds and equals signs among 32 bytes at once: with the
// processor's vector instructions where it has them (SSE2 on x86-64, NEON on
// arm64), with word-sized arithmetic elsewhere.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace divuroz {

inline constexpr std::uint32_t scanWidth = 32;

struct ByteMasks {
    std::uint32_t lineFeeds = 0;   // bit i set: byte i is a line feed
    std::uint32_t equalSigns = 0;  // bit i set: byte i is "="
};

namespace scan_detail {

// Eight bytes at a time in a 64-bit word, read in little-endian order so that
// byte i of the text is byte i of the word on any machine.
inline std::uint64_t word(const char* p) {
    std::uint64_t w = 0;
    for (int i = 0; i < 8; ++i) w |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    return w;
}

// Bit i set when byte i of the word equals the byte repeated in `pattern`.
inline std::uint32_t matches(std::uint64_t w, std::uint64_t pattern) {
    constexpr std::uint64_t low7 = 0x7f7f7f7f7f7f7f7fULL;
    const std::uint64_t x = w ^ pattern;
    // The high bit of a byte is set exactly when that byte of x is zero.
    const std::uint64_t zero = ~(((x & low7) + low7) | x) & ~low7;
    // Gathers the eight high bits into the top byte, byte i to bit i.
    return static_cast<std::uint32_t>(((zero >> 7) * 0x0102040810204080ULL) >> 56);
}

// The plain version, used where no vector instructions are known, and by the
// tests as the model of the others.
inline ByteMasks scan16Words(const char* p) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    const std::uint64_t low = word(p), high = word(p + 8);
    return {matches(low, ones * '\n') | matches(high, ones * '\n') << 8,
            matches(low, ones * '=') | matches(high, ones * '=') << 8};
}

#if defined(__SSE2__)

inline ByteMasks scan16(const char* p) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto lineFeeds = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
    const auto equalSigns = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('=')));
    return {static_cast<std::uint32_t>(lineFeeds), static_cast<std::uint32_t>(equalSigns)};
}

#elif defined(__aarch64__) && defined(__ARM_NEON)

// One bit per byte: each lane that matched keeps its own bit of a byte, and
// the lanes of each half are added up.
inline std::uint32_t bitsOf(uint8x16_t matched) {
    static constexpr std::uint8_t weights[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t bits = vandq_u8(matched, vld1q_u8(weights));
    return static_cast<std::uint32_t>(vaddv_u8(vget_low_u8(bits))) |
           static_cast<std::uint32_t>(vaddv_u8(vget_high_u8(bits))) << 8;
}

inline ByteMasks scan16(const char* p) {
    const uint8x16_t bytes = vld1q_u8(reinterpret_cast<const std::uint8_t*>(p));
    return {bitsOf(vceqq_u8(bytes, vdupq_n_u8('\n'))), bitsOf(vceqq_u8(bytes, vdupq_n_u8('=')))};
}

#else

inline ByteMasks scan16(const char* p) { return scan16Words(p); }

#endif

}  // namespace scan_detail

// The masks of the 32 bytes at p, which must all be readable.
inline ByteMasks scanLineFeedsAndEquals(const char* p) {
    const ByteMasks low = scan_detail::scan16(p);
    const ByteMasks high = scan_detail::scan16(p + 16);
    return {low.lineFeeds | high.lineFeeds << 16, low.equalSigns | high.equalSigns << 16};
}

}  // namespace divuroz
