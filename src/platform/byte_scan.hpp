// Classifying 16 bytes at once: which of them equal a byte, lie in a range,
// or are hexadecimal digits, as one bit per byte. With the processor's vector
// instructions where it has them (SSE2 on x86-64, NEON on arm64), with
// word-sized arithmetic elsewhere. The reply reader finds line feeds and
// equals signs with it, and the quick checks of values judge whole texts.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace divuroz {

inline constexpr std::size_t blockSize = 16;

// How far past the start of a text the checks on blocks may read: a
// PaddedText promises that many readable bytes from its start, whatever its
// length. Bytes past its end are read but never judged.
inline constexpr std::size_t blockReach = 64;

struct PaddedText {
    std::string_view text;
};

// Bits 0 to n - 1 set, for n up to 64: the bits of the first n bytes of a
// mask.
constexpr std::uint64_t bitsBelow(std::size_t n) { return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }

// The eight bytes at p as a word, byte i of the text in bits 8i to 8i + 7 on
// any machine.
inline std::uint64_t littleEndianWord(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big) w = std::byteswap(w);
    return w;
}

// The first `size` (1 to 8) bytes at p as a number whose most significant
// byte is the first: such numbers are in the order of the texts.
inline std::uint64_t textOrder(const char* p, std::size_t size) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::little) w = std::byteswap(w);
    return w >> (8 * (8 - size));
}

namespace scan_detail {

// The plain version, used where no vector instructions are known, and by the
// tests as the model of the others: two words of eight bytes.
struct WordBlock {
    std::uint64_t low, high;
};

inline WordBlock loadWords(const char* p) { return {littleEndianWord(p), littleEndianWord(p + 8)}; }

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

inline std::uint32_t between(WordBlock b, char lo, char hi) {
    const auto l = static_cast<unsigned char>(lo), h = static_cast<unsigned char>(hi);
    return highBits(inRange(b.low, l, h)) | highBits(inRange(b.high, l, h)) << 8;
}

inline std::uint32_t equalTo(WordBlock b, char c) { return between(b, c, c); }

inline std::uint32_t equalToEither(WordBlock b, char c, char d) { return equalTo(b, c) | equalTo(b, d); }

inline std::uint32_t hexDigits(WordBlock b) {
    auto hex = [](std::uint64_t w) { return inRange(w, '0', '9') | inRange(w | ones * 0x20, 'a', 'f'); };
    return highBits(hex(b.low)) | highBits(hex(b.high)) << 8;
}

}  // namespace scan_detail

#if defined(__SSE2__)

struct Block {
    __m128i bytes;
};

inline Block loadBlock(const char* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }

namespace scan_detail {

inline std::uint32_t bitsOf(__m128i matched) { return static_cast<std::uint32_t>(_mm_movemask_epi8(matched)); }

// All ones in each byte that lies in [lo, hi], unsigned: once lo is taken
// away, subtracting hi - lo with saturation leaves zero exactly there.
inline __m128i inRange(__m128i bytes, char lo, char hi) {
    const __m128i offset = _mm_sub_epi8(bytes, _mm_set1_epi8(lo));
    return _mm_cmpeq_epi8(_mm_subs_epu8(offset, _mm_set1_epi8(static_cast<char>(hi - lo))), _mm_setzero_si128());
}

}  // namespace scan_detail

inline std::uint32_t equalTo(Block b, char c) {
    return scan_detail::bitsOf(_mm_cmpeq_epi8(b.bytes, _mm_set1_epi8(c)));
}

inline std::uint32_t equalToEither(Block b, char c, char d) {
    return scan_detail::bitsOf(
        _mm_or_si128(_mm_cmpeq_epi8(b.bytes, _mm_set1_epi8(c)), _mm_cmpeq_epi8(b.bytes, _mm_set1_epi8(d))));
}

inline std::uint32_t between(Block b, char lo, char hi) { return scan_detail::bitsOf(scan_detail::inRange(b.bytes, lo, hi)); }

inline std::uint32_t hexDigits(Block b) {
    const __m128i lower = _mm_or_si128(b.bytes, _mm_set1_epi8(0x20));
    return scan_detail::bitsOf(
        _mm_or_si128(scan_detail::inRange(b.bytes, '0', '9'), scan_detail::inRange(lower, 'a', 'f')));
}

#elif defined(__aarch64__) && defined(__ARM_NEON)

struct Block {
    uint8x16_t bytes;
};

inline Block loadBlock(const char* p) { return {vld1q_u8(reinterpret_cast<const std::uint8_t*>(p))}; }

namespace scan_detail {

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

}  // namespace scan_detail

inline std::uint32_t equalTo(Block b, char c) {
    return scan_detail::bitsOf(vceqq_u8(b.bytes, vdupq_n_u8(static_cast<std::uint8_t>(c))));
}

inline std::uint32_t equalToEither(Block b, char c, char d) {
    return scan_detail::bitsOf(vorrq_u8(vceqq_u8(b.bytes, vdupq_n_u8(static_cast<std::uint8_t>(c))),
                                        vceqq_u8(b.bytes, vdupq_n_u8(static_cast<std::uint8_t>(d)))));
}

inline std::uint32_t between(Block b, char lo, char hi) { return scan_detail::bitsOf(scan_detail::inRange(b.bytes, lo, hi)); }

inline std::uint32_t hexDigits(Block b) {
    const uint8x16_t lower = vorrq_u8(b.bytes, vdupq_n_u8(0x20));
    return scan_detail::bitsOf(vorrq_u8(scan_detail::inRange(b.bytes, '0', '9'), scan_detail::inRange(lower, 'a', 'f')));
}

#else

using Block = scan_detail::WordBlock;
inline Block loadBlock(const char* p) { return scan_detail::loadWords(p); }
using scan_detail::between;
using scan_detail::equalTo;
using scan_detail::equalToEither;
using scan_detail::hexDigits;

#endif

// Finding the line feeds and equals signs among the 32 bytes at p, which
// must all be readable.
inline constexpr std::uint32_t scanWidth = 32;

struct ByteMasks {
    std::uint32_t lineFeeds = 0;   // bit i set: byte i is a line feed
    std::uint32_t equalSigns = 0;  // bit i set: byte i is "="
};

inline ByteMasks scanLineFeedsAndEquals(const char* p) {
    const Block low = loadBlock(p), high = loadBlock(p + blockSize);
    return {equalTo(low, '\n') | equalTo(high, '\n') << 16, equalTo(low, '=') | equalTo(high, '=') << 16};
}

// The bytes among the 32 at p that are either a line feed or "=".
inline std::uint32_t scanLineFeedsOrEquals(const char* p) {
    return equalToEither(loadBlock(p), '\n', '=') | equalToEither(loadBlock(p + blockSize), '\n', '=') << 16;
}

}  // namespace divuroz
