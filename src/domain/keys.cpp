// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "domain/keys.hpp"

#include <array>
#include <cstdint>
#include <string>

#include "domain/text.hpp"
#include "message_text.hpp"
#include "platform/random.hpp"
#include "platform/x25519.hpp"

namespace divuroz {

namespace {

// The value of each byte as a hexadecimal digit in either case, or
// notHexDigit. The marker has a bit of its own, so that OR-ing the values of
// many bytes tells whether any of them was no digit.
constexpr std::uint8_t notHexDigit = 0x80;
constexpr std::array<std::uint8_t, 256> hexDigitValue = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(notHexDigit);
    for (int c = 0; c < 10; ++c) table['0' + c] = static_cast<std::uint8_t>(c);
    for (int c = 0; c < 6; ++c) table['a' + c] = table['A' + c] = static_cast<std::uint8_t>(10 + c);
    return table;
}();

constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of a base64 alphabet character, or -1.
constexpr int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The byte is named as a code point and, where that is a printable
// character, by the character itself in quotes, written in UTF-8.
Error invalidByteFailure(unsigned char c) {
    // A code point is written with upper-case digits.
    auto upper = [](unsigned value) {
        const char digit = hexAlphabet[value];
        return digit >= 'a' ? static_cast<char>(digit - 'a' + 'A') : digit;
    };
    const char codePoint[] = {'U', '+', '0', '0', upper(c >> 4), upper(c & 0xF)};
    char shown[6];
    std::size_t size = 0;
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA1 && c != 0xAD)) {
        shown[size++] = ' ';
        shown[size++] = '\'';
        if (c < 0x80) {
            shown[size++] = static_cast<char>(c);
        } else {
            shown[size++] = static_cast<char>(0xC0 | (c >> 6));
            shown[size++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        shown[size++] = '\'';
    }
    return Error::plain(concat("invalid key: invalid byte: ", std::string_view(codePoint, sizeof codePoint),
                               std::string_view(shown, size)));
}

}  // namespace

KeyText encodeKeyText(const Key25519& key) {
    const Key25519& k = key;
    KeyText text;
    char* out = text.chars();
    std::size_t o = 0;
    for (std::size_t i = 0; i < 30; i += 3) {
        std::uint32_t group = (std::uint32_t{k[i]} << 16) | (std::uint32_t{k[i + 1]} << 8) | k[i + 2];
        out[o++] = base64Alphabet[(group >> 18) & 0x3F];
        out[o++] = base64Alphabet[(group >> 12) & 0x3F];
        out[o++] = base64Alphabet[(group >> 6) & 0x3F];
        out[o++] = base64Alphabet[group & 0x3F];
    }
    std::uint32_t tail = (std::uint32_t{k[30]} << 8) | k[31];
    out[o++] = base64Alphabet[(tail >> 10) & 0x3F];
    out[o++] = base64Alphabet[(tail >> 4) & 0x3F];
    out[o++] = base64Alphabet[(tail << 2) & 0x3C];
    out[o] = '=';
    return text;
}

std::optional<Key25519> decodeKeyText(std::string_view text) {
    // Collect the 43 sextets, skipping CR and LF wherever they stand.
    Secret<43> sextets;
    std::size_t count = 0;
    bool padded = false;
    for (unsigned char c : text) {
        if (c == '\r' || c == '\n') continue;
        if (padded) return std::nullopt;  // data after the padding
        if (c == '=') {
            if (count != 43) return std::nullopt;
            padded = true;
            continue;
        }
        int value = base64Value(c);
        if (value < 0 || count == 43) return std::nullopt;
        sextets[count++] = static_cast<std::uint8_t>(value);
    }
    if (!padded) return std::nullopt;
    Key25519 k;
    std::size_t o = 0;
    for (std::size_t i = 0; i < 40; i += 4) {
        std::uint32_t group = (std::uint32_t{sextets[i]} << 18) | (std::uint32_t{sextets[i + 1]} << 12) |
                              (std::uint32_t{sextets[i + 2]} << 6) | sextets[i + 3];
        k[o++] = static_cast<std::uint8_t>(group >> 16);
        k[o++] = static_cast<std::uint8_t>(group >> 8);
        k[o++] = static_cast<std::uint8_t>(group);
    }
    // The last three sextets carry 16 bits; the two lowest bits of the third
    // one are ignored.
    std::uint32_t tail = (std::uint32_t{sextets[40]} << 10) | (std::uint32_t{sextets[41]} << 4) | (sextets[42] >> 2);
    k[30] = static_cast<std::uint8_t>(tail >> 8);
    k[31] = static_cast<std::uint8_t>(tail);
    return k;
}

KeyWire encodeKeyWire(const Key25519& key) {
    KeyWire wire;
    char* out = wire.chars();
    for (std::size_t i = 0; i < keySize; ++i) {
        out[2 * i] = hexAlphabet[key[i] >> 4];
        out[2 * i + 1] = hexAlphabet[key[i] & 0xF];
    }
    return wire;
}

namespace {
// The first failure of a text that is not a wire form, in the order the
// digits are read: a non-digit (pairs from the left), an odd count, then a
// length other than 32 bytes.
Error wireFailure(std::string_view text) {
    const std::size_t pairs = text.size() / 2;
    for (std::size_t i = 0; i < 2 * pairs; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (hexDigitValue[c] == notHexDigit) return invalidByteFailure(c);
    }
    if (text.size() % 2 != 0) {
        const auto last = static_cast<unsigned char>(text.back());
        if (hexDigitValue[last] == notHexDigit) return invalidByteFailure(last);
        return Error::plain("invalid key: odd length hex string");
    }
    return Error::plain(concat("invalid key: incorrect key size: ", std::to_string(pairs)));
}
}  // namespace

Result<Key25519> decodeKeyWire(std::string_view text) {
    if (text.size() == keyWireSize) {
        // Decode first and check once: daemon replies carry many keys.
        Key25519 key;
        std::uint32_t seen = 0;
        const auto* digits = reinterpret_cast<const unsigned char*>(text.data());
        // Four bytes a step, in plain scalar code: table lookups do not
        // vectorise well.
        for (std::size_t i = 0; i < 32; i += 4, digits += 8) {
            std::uint32_t word = 0;
            for (std::size_t j = 0; j < 4; ++j) {
                const std::uint32_t high = hexDigitValue[digits[2 * j]];
                const std::uint32_t low = hexDigitValue[digits[2 * j + 1]];
                seen |= high | low;
                word |= ((high << 4) | low) << (8 * j);
            }
            key[i] = static_cast<std::uint8_t>(word);
            key[i + 1] = static_cast<std::uint8_t>(word >> 8);
            key[i + 2] = static_cast<std::uint8_t>(word >> 16);
            key[i + 3] = static_cast<std::uint8_t>(word >> 24);
        }
        if ((seen & notHexDigit) == 0) return key;
    }
    return fail(wireFailure(text));
}

Key25519 randomPrivateKey() {
    Key25519 key;
    fillRandom(key.data(), key.size());
    key[0] &= 0xF8;
    key[31] = static_cast<std::uint8_t>((key[31] & 0x7F) | 0x40);
    return key;
}

Key25519 derivePublicKey(const Key25519& privateKey) {
    Key25519 publicKey;
    x25519Base(publicKey.data(), privateKey.data());
    return publicKey;
}

Result<Key25519> readPrivateKey(ByteSource& source) {
    // 65 bytes: the 44-byte text form leaves room for surrounding white space,
    // and nothing past the 65th byte is ever requested from the stream.
    constexpr std::size_t limit = 65;
    Secret<limit> buffer;
    std::size_t filled = 0;
    while (filled < limit) {
        auto got = source.read(buffer.chars() + filled, limit - filled);
        if (!got) return fail(std::move(got.error()));
        if (*got == 0) break;
        filled += *got;
    }
    auto key = decodeKeyText(trimSpace(buffer.view().substr(0, filled)));
    if (!key || key->isZero()) return fail(Error::plain("invalid private key"));
    return std::move(*key);
}

}  // namespace divuroz
