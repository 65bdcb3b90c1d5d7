// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Classifying 16 bytes at once: which of them equal a byte, lie in a range,
// or are hexadecimal digits, as one bit per byte (bit i for byte i). This
// header picks the kernel of the machine: SSE2 on x86-64, NEON on arm64, the
// portable word kernel elsewhere or when the build asks for it
// (DIVUROZ_SCAN=portable defines DIVUROZ_SCAN_PORTABLE).
//
// Every kernel offers the same operations on its Block:
//   loadBlock(p)              the 16 bytes at p, which must all be readable
//   equalTo(b, c)             the bytes equal to c
//   equalToEither(b, c, d)    the bytes equal to c or to d
//   between(b, lo, hi)        the bytes in [lo, hi], both below 0x80
//   hexDigits(b)              the bytes 0-9, a-f and A-F
//   above(b, bound)           the bytes above the byte of the block `bound`
//                             at the same place, both read as unsigned
//   below(b, bound)           the bytes below it
//   sameAs(b, bound)          the bytes equal to it
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/contract.hpp"

#if defined(DIVUROZ_SCAN_PORTABLE)
#include "platform/scan/word.hpp"
#define DIVUROZ_SCAN_KERNEL word
#elif defined(__SSE2__)
#include "platform/scan/sse2.hpp"
#define DIVUROZ_SCAN_KERNEL sse2
#elif defined(__aarch64__) && defined(__ARM_NEON)
#include "platform/scan/neon.hpp"
#define DIVUROZ_SCAN_KERNEL neon
#else
#include "platform/scan/word.hpp"
#define DIVUROZ_SCAN_KERNEL word
#endif

namespace divuroz {

namespace scan {
namespace kernel = DIVUROZ_SCAN_KERNEL;
}  // namespace scan

using scan::kernel::Block;
using scan::kernel::above;
using scan::kernel::below;
using scan::kernel::between;
using scan::kernel::equalTo;
using scan::kernel::equalToEither;
using scan::kernel::hexDigits;
using scan::kernel::loadBlock;
using scan::kernel::sameAs;

inline constexpr std::size_t blockSize = 16;

// Bits 0 to n - 1 set, for n up to 64: the bits of the first n bytes of a
// mask.
constexpr std::uint64_t bitsBelow(std::size_t n) { return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }

// Where the lowest set bit of a mask that has one is. std::countr_zero
// must also answer 0, which costs a test and a branch where the machine's
// instruction leaves that case undefined (bsf on x86-64 before BMI). On
// x86-64, g++ also extends the builtin's int to 64 bits once more after the
// instruction that has extended it already, on every use as an index or a
// size; bsf written out leaves its 64-bit result as it is.
inline std::size_t lowestBit(std::uint32_t nonZero) {
    DIVUROZ_EXPECTS(nonZero != 0);
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    std::size_t at;  // written as 32 bits, which clears the upper 32
    __asm__("bsf %k1, %k0" : "=r"(at) : "rm"(nonZero) : "cc");
    return at;
#else
    return static_cast<unsigned>(__builtin_ctz(nonZero));  // unsigned: no sign to extend
#endif
}
inline std::size_t lowestBit(std::uint64_t nonZero) {
    DIVUROZ_EXPECTS(nonZero != 0);
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    std::size_t at;
    __asm__("bsf %1, %0" : "=r"(at) : "rm"(nonZero) : "cc");
    return at;
#else
    return static_cast<unsigned>(__builtin_ctzll(nonZero));
#endif
}

// The first `size` (1 to 8) of the eight readable bytes at p as a number
// whose most significant byte is the first: such numbers are in the order of
// the texts.
inline std::uint64_t textOrder(const char* p, std::size_t size) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::little) w = std::byteswap(w);
    return w >> (8 * (8 - size));
}

// Line scans take 32 bytes, two blocks, at a time.
inline constexpr std::size_t scanWidth = 2 * blockSize;

// Bit i set: byte i of the 32 readable bytes at p equals c.
inline std::uint32_t equalTo32(const char* p, char c) {
    return equalTo(loadBlock(p), c) | equalTo(loadBlock(p + blockSize), c) << 16;
}

// Bit i set: byte i of the 32 readable bytes at p equals c or d.
inline std::uint32_t equalToEither32(const char* p, char c, char d) {
    return equalToEither(loadBlock(p), c, d) | equalToEither(loadBlock(p + blockSize), c, d) << 16;
}

}  // namespace divuroz

#undef DIVUROZ_SCAN_KERNEL
