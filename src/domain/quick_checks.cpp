// SPDX-License-Identifier: MIT
#include "domain/quick_checks.hpp"

#include "domain/address.hpp"

namespace divuroz {

namespace {

// The checks below read the text a block of 16 bytes at a time, one bit per
// byte, and judge all of its bytes at once with operations on those bits.
// Bits at and past the end of the text are cleared first, so that the bytes
// there are never judged.

// The length of the plain IPv4 address at the start of the text, or 0 where
// none starts there: four numbers of one to three digits, up to 255 and
// without leading zeros, joined by dots. It ends at the first byte that is
// neither digit nor dot (or at the text's end); the caller judges that byte.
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

// The length of the plain IPv6 address at the start of the text, or 0 where
// none starts there: groups of one to four hexadecimal digits joined by
// colons, eight of them, or at most seven with one "::" standing for the
// rest (the address "::" alone included). It ends at the first byte that is
// neither digit nor colon (or at the text's end); a dotted tail or a zone
// therefore leaves it short, for the caller to see.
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
bool isNumberUpTo(PaddedText text, Bound bound) {
    const std::size_t size = text.size();
    if (size - 1 >= bound.digits) return false;  // also when size is 0
    const char* const p = text.reach(blockSize);
    if ((~between(loadBlock(p), '0', '9') & bitsBelow(size)) != 0) return false;
    return size < bound.digits || textOrder(p, size) <= bound.order;
}

}  // namespace

bool isPlainIPv4(PaddedText text) { return !text.empty() && plainIPv4Length(text) == text.size(); }

bool isPlainIPv6(PaddedText text) { return !text.empty() && plainIPv6Length(text) == text.size(); }

bool isPlainEndpoint(PaddedText text) {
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

bool isPlainNetwork(PaddedText text) {
    const std::size_t size = text.size();
    // IPv4 when one of the second to fourth bytes is a dot, as in every
    // plain IPv4 address and in no plain IPv6 one.
    const bool ipv4 = size >= 4 && (text[1] == '.' || text[2] == '.' || text[3] == '.');
    const std::size_t address = ipv4 ? plainIPv4Length(text) : plainIPv6Length(text);
    if (address == 0 || address >= size || text[address] != '/') return false;
    return isNumberUpTo(text.from(address + 1), ipv4 ? Bound("32") : Bound("128"));
}

}  // namespace divuroz
