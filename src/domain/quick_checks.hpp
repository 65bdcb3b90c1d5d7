// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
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
#include <string_view>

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
    // The digits at the start of the first block, up to the first byte that
    // is none (a block's mask has 16 bits: its complement is never 0). A
    // text of 1 to 16 bytes passes where they are as many as its bytes at
    // least; size - 1 wraps around for an empty one. One compare does it.
    const std::size_t leading = lowestBit(~between(loadBlock(text.reach(blockSize)), '0', '9'));
    if (size - 1 < leading) return true;
    // 17 or 18 bytes (rare): 16 digits, then the rest in the next block.
    if (size - 1 - blockSize >= 2 || leading != blockSize) return false;
    const char* const next = text.reach(2 * blockSize) + blockSize;
    return lowestBit(~between(loadBlock(next), '0', '9')) >= size - blockSize;
}

// 64 hexadecimal digits: exactly what decodeKeyWire accepts.
inline bool isKeyWire(PaddedText text) {
    static_assert(keyWireSize == 4 * blockSize);
    if (text.size() != keyWireSize) return false;
    const char* const p = text.reach(keyWireSize);
    return (hexDigits(loadBlock(p)) & hexDigits(loadBlock(p + blockSize)) & hexDigits(loadBlock(p + 2 * blockSize)) &
            hexDigits(loadBlock(p + 3 * blockSize))) == 0xffff;
}

// Dotted decimal: four numbers up to 255 without leading zeros, joined by
// dots. inet_pton (parseIPv4Literal) accepts it.
bool isPlainIPv4(PaddedText text);

// IPv6 text of one to four hexadecimal digits a group, with at most one
// "::"; no dotted IPv4 tail, no zone. inet_pton (parseIPv6Literal) accepts
// it.
bool isPlainIPv6(PaddedText text);

// The endpoint and network checks below, which the reply reader runs on
// three lines of every peer, are inline with the number check they end
// with, and call out only for the address: the reader's loop, compiled
// without exceptions, keeps more in registers, and each call out of it costs
// reloading them. The address checks they start with:

// The length of the plain IPv4 address at the start of the text, or 0 where
// none starts there: four numbers of one to three digits, up to 255 and
// without leading zeros, joined by dots. It ends at the first byte that is
// neither digit nor dot (or at the text's end); the caller judges that byte.
std::size_t plainIPv4Length(PaddedText text);

// The length of the plain IPv6 address at the start of the text, or 0 where
// none starts there: groups of one to four hexadecimal digits joined by
// colons, eight of them, or at most seven with one "::" standing for the
// rest (the address "::" alone included). It ends at the first byte that is
// neither digit nor colon (or at the text's end); a dotted tail or a zone
// therefore leaves it short, for the caller to see.
std::size_t plainIPv6Length(PaddedText text);

// The largest value of a decimal field, written without leading zeros. A
// field of fewer digits is always below it, and one of as many digits is in
// the order of its text.
struct Bound {
    std::size_t digits = 0;
    std::uint64_t order = 0;  // as textOrder reads the text
    consteval Bound(std::string_view text) : digits(text.size()) {
        for (char c : text) order = order << 8 | static_cast<unsigned char>(c);
    }
};

// One decimal digit or more making up the whole text, no more than the
// bound has, and at most the bound.
inline bool isNumberUpTo(PaddedText text, Bound bound) {
    const std::size_t size = text.size();
    if (size - 1 >= bound.digits) return false;  // also when size is 0
    const char* const p = text.reach(blockSize);
    // A block's mask has 16 bits: its complement is never 0.
    if (lowestBit(~between(loadBlock(p), '0', '9')) < size) return false;
    // Of as many digits as the bound, where size is bound.digits: a
    // constant shift.
    return size < bound.digits || textOrder(p, bound.digits) <= bound.order;
}

// Empty, or a plain IPv4 address or a bracketed plain IPv6 address, a colon,
// and a port of one to five decimal digits up to 65535: resolveEndpoint
// accepts it without any lookup.
inline bool isPlainEndpoint(PaddedText text) {
    const std::size_t size = text.size();
    if (size == 0) return true;
    std::size_t host;  // the bytes before the port's colon
    if (text[0] == '[') {
        const std::size_t address = plainIPv6Length(text.from(1));
        if (address == 0 || address + 1 >= size || text[address + 1] != ']') return false;
        host = address + 2;
    } else {
        host = plainIPv4Length(text);
        if (host == 0) return false;
    }
    return host < size && text[host] == ':' && isNumberUpTo(text.from(host + 1), Bound("65535"));
}

// A plain IPv4 or IPv6 address, "/", and a prefix length up to 32 or 128 of
// at most two or three decimal digits: parseNetwork accepts it.
inline bool isPlainNetwork(PaddedText text) {
    const std::size_t size = text.size();
    // The address's length, then "/" and the prefix length after it.
    auto prefixUpTo = [&](std::size_t address, Bound bound) {
        if (address == 0 || address >= size || text[address] != '/') return false;
        return isNumberUpTo(text.from(address + 1), bound);
    };
    // IPv4 when one of the second to fourth bytes is a dot, as in every
    // plain IPv4 address and in no plain IPv6 one. Each family has a path of
    // its own, with its bound known there.
    if (size >= 4 && (text[1] == '.' || text[2] == '.' || text[3] == '.')) {
        return prefixUpTo(plainIPv4Length(text), Bound("32"));
    }
    return prefixUpTo(plainIPv6Length(text), Bound("128"));
}

}  // namespace divuroz
