// SPDX-License-Identifier: MIT
// Quick checks of the values in a daemon's reply: each tells, from 16-byte
// blocks of the text and a few operations on their masks, that a value in one
// of the forms daemons write passes its exact rule. A quick check only ever
// accepts what its exact rule accepts; false says nothing, and the exact rule
// decides. They read whole blocks, past the end of a short text too (never
// judging the bytes there): hence PaddedText.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "domain/keys.hpp"
#include "platform/padded_text.hpp"
#include "platform/scan/scan.hpp"

namespace divuroz {

// Exactly "0", which the integer rule (parseInteger) reads as 0: the errno
// value of success as daemons write it.
inline bool isPlainZero(PaddedText text) { return text.size() == 1 && text[0] == '0'; }

// One to 18 ASCII digits: a value that parseInteger accepts and whose range
// needs no test.
inline bool isPlainInteger(PaddedText text) {
    const std::size_t size = text.size();
    if (size - 1 >= 18) return false;  // also when size is 0
    const char* const p = text.reach(size > blockSize ? 2 * blockSize : blockSize);
    std::uint32_t digits = between(loadBlock(p), '0', '9');
    if (size > blockSize) digits |= between(loadBlock(p + blockSize), '0', '9') << 16;  // rare
    return (~digits & bitsBelow(size)) == 0;
}

// 64 hexadecimal digits: exactly what decodeKeyWire accepts.
inline bool isKeyWire(PaddedText text) {
    static_assert(keyWireSize == 4 * blockSize);
    if (text.size() != keyWireSize) return false;
    const char* const p = text.reach(keyWireSize);
    return (hexDigits(loadBlock(p)) & hexDigits(loadBlock(p + blockSize)) & hexDigits(loadBlock(p + 2 * blockSize)) &
            hexDigits(loadBlock(p + 3 * blockSize))) == 0xffff;
}

// A line found whole by a quick check: its length, line feed included, and
// where its "=" is; a length of 0 when there is none.
struct WholeLine {
    std::size_t length = 0;
    std::size_t equals = 0;
    explicit operator bool() const { return length != 0; }
};

// The whole key line that starts `ahead` (the pending lines of a reply): a
// key of at most 15 bytes without "=" or line feed, "=", 64 hexadecimal
// digits and a line feed. Such a line has exactly one "=", so the reply's
// framing would take the same line, and its value passes the wire-form rule
// (decodeKeyWire). It starts with the framing's own 32-byte scan, so that the
// compiler can share the two.
inline WholeLine wholeKeyLine(PaddedText ahead) {
    const char* const p = ahead.reach(scanWidth);
    const std::uint32_t marks = equalToEither32(p, '\n', '=');
    const auto equals = static_cast<std::size_t>(std::countr_zero(marks));
    // One mark at most among the 32 bytes, and that one an "=" within the
    // first block: the line goes on past them. Most lines have their line
    // feed among the 32 bytes and are ruled out by the first test.
    if ((marks & (marks - 1)) != 0 || equals >= blockSize || p[equals] != '=') return {};
    const std::size_t length = equals + 1 + keyWireSize + 1;
    if (length > ahead.size() || ahead[length - 1] != '\n') return {};
    if (!isKeyWire(ahead.from(equals + 1).first(keyWireSize))) return {};
    return {length, equals};
}

// Dotted decimal: four numbers up to 255 without leading zeros, joined by
// dots. inet_pton (parseIPv4Literal) accepts it.
bool isPlainIPv4(PaddedText text);

// IPv6 text of one to four hexadecimal digits a group, with at most one
// "::"; no dotted IPv4 tail, no zone. inet_pton (parseIPv6Literal) accepts
// it.
bool isPlainIPv6(PaddedText text);

// Empty, or a plain IPv4 address or a bracketed plain IPv6 address, a colon,
// and a port of one to five decimal digits up to 65535: resolveEndpoint
// accepts it without any lookup.
bool isPlainEndpoint(PaddedText text);

// A plain IPv4 or IPv6 address, "/", and a prefix length up to 32 or 128 of
// at most two or three decimal digits: parseNetwork accepts it.
bool isPlainNetwork(PaddedText text);

}  // namespace divuroz
