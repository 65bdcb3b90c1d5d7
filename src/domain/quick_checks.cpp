// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "domain/quick_checks.hpp"

#include "domain/address.hpp"

namespace divuroz {

// The checks below read the text a block of 16 bytes at a time, one bit per
// byte, and judge all of its bytes at once with operations on those bits.
// Bits at and past the end of the text are cleared first, so that the bytes
// there are never judged.

namespace {

// The forms of a plain IPv4 address, one for each count of digits of its
// four numbers (one to three): 81 forms, each known by the bits of its dots
// and of the byte that ends it. Beside its key, each form holds the bounds
// that its digits must keep as blocks of bytes, which the kernels compare
// with the text's block at once. 64 bytes each, so that a form's place is
// its index shifted.
struct alignas(64) IPv4Form {
    // Each byte at least this: "1" where a number of two or three digits
    // starts, none of which may start with "0"; 0 elsewhere.
    char least[blockSize] = {};
    // "255" over each three-digit number, which must be no more in the order
    // of texts; 0xff elsewhere.
    char most[blockSize] = {};
    std::uint32_t key = 0;  // 0: no form
    std::uint32_t length = 0;
    // The first, second and third digits of its three-digit numbers.
    std::uint32_t first = 0, second = 0, third = 0;
};

// The forms by a hash of their keys: the top byte of the product of the key
// and ipv4FormHash picks a slot, which names the form (0 for none). The
// multiplier gives each of the 81 keys a slot of its own.
inline constexpr std::uint32_t ipv4FormHash = 0x86e5b70d;

struct IPv4Forms {
    IPv4Form forms[82] = {};  // at the start, so that a form's place is its index shifted
    std::uint8_t slots[256] = {};
    bool collide = false;
};

consteval IPv4Forms makeIPv4Forms() {
    IPv4Forms table;
    int count = 0;
    for (int shape = 0; shape < 81; ++shape) {
        IPv4Form form;
        for (char& byte : form.most) byte = static_cast<char>(0xff);
        std::size_t at = 0;
        for (int number = 0, rest = shape; number < 4; ++number, rest /= 3) {
            const int digits = rest % 3 + 1;
            if (digits > 1) form.least[at] = '1';
            if (digits == 3) {
                form.most[at] = '2';
                form.most[at + 1] = form.most[at + 2] = '5';
                form.first |= std::uint32_t{1} << at;
                form.second |= std::uint32_t{1} << (at + 1);
                form.third |= std::uint32_t{1} << (at + 2);
            }
            at += static_cast<std::size_t>(digits);
            form.key |= std::uint32_t{1} << at;  // its dot, or its end
            ++at;
        }
        form.length = static_cast<std::uint32_t>(at - 1);
        IPv4Form& slot = table.forms[++count];
        slot = form;
        std::uint8_t& index = table.slots[form.key * ipv4FormHash >> 24];
        if (index != 0) table.collide = true;
        index = static_cast<std::uint8_t>(count);
    }
    return table;
}

constexpr IPv4Forms ipv4Forms = makeIPv4Forms();
static_assert(!ipv4Forms.collide, "each form of an IPv4 address has a slot of its own");

// The bit of the first byte past a text of `size` bytes in a block's mask of
// 32 bits, or of byte 16 where the text reaches beyond the block.
inline std::uint32_t firstPast(std::size_t size) { return std::uint32_t{1} << (size < blockSize ? size : blockSize); }

}  // namespace

std::size_t plainIPv4Length(PaddedText text) {
    const std::size_t size = text.size();
    const Block block = loadBlock(text.reach(blockSize));
    const std::uint32_t dots = equalTo(block, '.');
    // Where the address may end: the bytes that are neither digit nor dot,
    // and the first past the text (beyond the block, the mask's upper bits
    // are all set). Its key is its dots up to the first of them, and that
    // one; when all 16 bytes are digits and dots, no form has the key, whose
    // end is past the block.
    const std::uint32_t ends = ~(between(block, '0', '9') | dots) | firstPast(size);
    const std::uint32_t key = (dots | ends) & (ends ^ (ends - 1));
    const IPv4Form& form = ipv4Forms.forms[ipv4Forms.slots[key * ipv4FormHash >> 24]];
    if (form.key != key || below(block, loadBlock(form.least)) != 0) return 0;
    // A three-digit number is above "255" where one of its digits is above
    // the bound's and those before it in the number equal the bound's: its
    // first digit, its second after an equal first, its third after an
    // equal first and second.
    const Block most = loadBlock(form.most);
    const std::uint32_t over = above(block, most), same = sameAs(block, most);
    const std::uint32_t deciding = form.first | (same << 1 & (form.second | (same << 2 & form.third)));
    return (over & deciding) == 0 ? form.length : 0;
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
    // Where the address may end: the bytes that are neither digit nor
    // colon, and the first past the text (or byte 48, past the blocks). The
    // address is the bytes before the first of them.
    const std::uint64_t ends = ~(hexBits | colonBits) | std::uint64_t{1}
                                                            << (size < 3 * blockSize ? size : 3 * blockSize);
    const std::size_t length = lowestBit(ends);
    if (length > ipv6TextMax) return 0;
    const std::uint64_t address = (ends - 1) & ~ends;
    const std::uint64_t digits = hexBits & address, colons = colonBits & address;

    // "::" where a colon follows a colon; there may be one, and no ":::".
    const std::uint64_t gaps = colons & colons >> 1;
    const bool oneGapAtMost = (gaps & (gaps - 1)) == 0;
    // Every other colon stands between two digits.
    const std::uint64_t single = colons & ~(gaps | gaps << 1);
    const bool singlesBetweenDigits = (single & ~(digits << 1 & digits >> 1)) == 0;
    // No group of five digits or more.
    const std::uint64_t pairs = digits & digits >> 1;
    const bool shortGroups = (pairs & pairs >> 2 & digits >> 4) == 0;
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
