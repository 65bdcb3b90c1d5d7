// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "domain/quick_checks.hpp"

#include "domain/address.hpp"

namespace divuroz {

// The checks below read the text a block of 16 bytes at a time, one bit per
// byte, and judge all of its bytes at once with operations on those bits.
// Bits at and past the end of the text are cleared first, so that the bytes
// there are never judged.

std::size_t plainIPv4Length(PaddedText text) {
    const Block block = loadBlock(text.reach(blockSize));
    const auto inText = static_cast<std::uint32_t>(bitsBelow(text.size()));
    const std::uint32_t digitBits = between(block, '0', '9') & inText;
    const std::uint32_t dotBits = equalTo(block, '.') & inText;
    // The address's bytes: those before the first that is neither. When all
    // 16 are, the text is too long for one.
    const auto length = static_cast<unsigned>(std::countr_zero(~(digitBits | dotBits)));
    const std::uint32_t address = (std::uint32_t{1} << length) - 1;
    const std::uint32_t digits = digitBits & address, dots = dotBits & address;

    // Three dots, each between two digits.
    const std::uint32_t pastOne = dots & (dots - 1), pastTwo = pastOne & (pastOne - 1);
    const bool threeDots = pastTwo != 0 && (pastTwo & (pastTwo - 1)) == 0;
    const bool dotsBetweenDigits = (dots & ~(digits << 1 & digits >> 1)) == 0;
    // No number of four digits or more.
    const bool shortNumbers = (digits & digits >> 1 & digits >> 2 & digits >> 3) == 0;
    // Where the numbers start; a "0" there must stand alone.
    const std::uint32_t starts = dots << 1 | 1;
    const bool noLeadingZero = (equalTo(block, '0') & starts & digits >> 1) == 0;
    // A three-digit number is above 255 when its digits, read from the
    // left, are above "2", or "2" then above "5", or "25" then above "5".
    const std::uint32_t aboveFive = between(block, '6', '9');
    const std::uint32_t above255 = between(block, '3', '9') |
                                   (equalTo(block, '2') &
                                    (aboveFive >> 1 | (equalTo(block, '5') >> 1 & aboveFive >> 2)));
    const bool upTo255 = (starts & digits >> 1 & digits >> 2 & above255) == 0;

    return (threeDots & dotsBetweenDigits & shortNumbers & noLeadingZero & upTo255) ? length : 0;
}

std::size_t plainIPv6Length(PaddedText text) {
    const std::size_t size = text.size();
    // Only the longest forms need a third block.
    const bool third = size > 2 * blockSize;
    const char* const p = text.reach((third ? 3 : 2) * blockSize);
    const Block first = loadBlock(p), second = loadBlock(p + blockSize);
    std::uint64_t hexBits = hexDigits(first) | std::uint64_t{hexDigits(second)} << 16;
    std::uint64_t colonBits = equalTo(first, ':') | std::uint64_t{equalTo(second, ':')} << 16;
    if (third) {
        const Block last = loadBlock(p + 2 * blockSize);
        hexBits |= std::uint64_t{hexDigits(last)} << 32;
        colonBits |= std::uint64_t{equalTo(last, ':')} << 32;
    }
    const std::uint64_t inText = bitsBelow(size);
    hexBits &= inText;
    colonBits &= inText;
    const auto length = static_cast<unsigned>(std::countr_zero(~(hexBits | colonBits)));
    if (length > ipv6TextMax) return 0;
    const std::uint64_t address = bitsBelow(length);
    const std::uint64_t digits = hexBits & address, colons = colonBits & address;

    // "::" where a colon follows a colon; there may be one, and no ":::".
    const std::uint64_t gaps = colons & colons >> 1;
    const bool oneGapAtMost = (gaps & (gaps - 1)) == 0;
    // Every other colon stands between two digits.
    const std::uint64_t single = colons & ~(gaps | gaps << 1);
    const bool singlesBetweenDigits = (single & ~(digits << 1 & digits >> 1)) == 0;
    // No group of five digits or more.
    const bool shortGroups = (digits & digits >> 1 & digits >> 2 & digits >> 3 & digits >> 4) == 0;
    // Eight groups, or at most seven beside "::": past the first seven
    // groups, one more or none is left.
    std::uint64_t rest = digits & ~(digits << 1);  // where the groups start
    for (int i = 0; i < 7; ++i) rest &= rest - 1;
    const bool groupCount = gaps != 0 ? rest == 0 : rest != 0 && (rest & (rest - 1)) == 0;

    return (oneGapAtMost & singlesBetweenDigits & shortGroups & groupCount) ? length : 0;
}

bool isPlainIPv4(PaddedText text) { return !text.empty() && plainIPv4Length(text) == text.size(); }

bool isPlainIPv6(PaddedText text) { return !text.empty() && plainIPv6Length(text) == text.size(); }

}  // namespace divuroz
