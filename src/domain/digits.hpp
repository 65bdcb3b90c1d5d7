// Telling digits apart quickly: a table of hexadecimal digit values, and a
// test of many decimal digits at once in a machine word.
#pragma once

#include <array>
#include <cstdint>

namespace divuroz {

// The value of each byte as a hexadecimal digit in either case, or
// notHexDigit. The marker has a bit of its own, so that OR-ing the values of
// many bytes tells whether any of them was no digit.
inline constexpr std::uint8_t notHexDigit = 0x80;
inline constexpr std::array<std::uint8_t, 256> hexDigitValue = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(notHexDigit);
    for (int c = 0; c < 10; ++c) table['0' + c] = static_cast<std::uint8_t>(c);
    for (int c = 0; c < 6; ++c) table['a' + c] = table['A' + c] = static_cast<std::uint8_t>(10 + c);
    return table;
}();

// The high bit of each byte of the word set where the byte is no ASCII
// digit, exactly so from the lowest byte up to the first such byte. A byte
// below "0" sets its high bit when "0" is taken away, a byte above "9" when
// 0x46 is added, and a byte with the high bit set does so in one of the two;
// digits neither borrow nor carry into the byte above, so carries and
// borrows only ever run out of bytes that are marked already.
template <class Word>
constexpr Word nonDigitBytes(Word word) {
    constexpr Word ones = static_cast<Word>(~Word{0}) / 0xFF;  // 0x0101...01
    return ((word - ones * '0') | (word + ones * 0x46)) & (ones * 0x80);
}

}  // namespace divuroz
