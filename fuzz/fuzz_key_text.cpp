// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The text form of keys and the reading of a private key from a stream.
//
// The whole input is the text. Checked:
// - decodeKeyText agrees with a reference decoder (CR and LF skipped, then 43
//   alphabet characters and "="), and what it decodes encodes and decodes
//   back to itself;
// - trimSpace gives a part of its input that matches a reference trimmer of
//   ASCII and Unicode white space inside valid UTF-8, and is idempotent;
// - readPrivateKey, fed the input in one piece and in short pieces of a size
//   the first byte chooses, never asks for a byte past the 65th and gives the
//   reference result: the key of the trimmed first 65 bytes unless it is
//   invalid or all-zero, "invalid private key" otherwise;
// - when the input has 32 bytes, those as a key survive both text round trips,
//   with every variant of the last character's two free bits.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/keys.hpp"
#include "domain/text.hpp"
#include "fuzz_support.hpp"
#include "memory_source.hpp"

namespace {

using Bytes = std::array<std::uint8_t, 32>;
using fuzz::check;

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::optional<Bytes> refDecodeText(std::string_view text) {
    std::string kept;
    for (char c : text) {
        if (c != '\r' && c != '\n') kept += c;
    }
    if (kept.size() != 44 || kept[43] != '=') return std::nullopt;
    Bytes out{};
    std::uint32_t bits = 0;
    int count = 0;
    std::size_t o = 0;
    for (std::size_t i = 0; i < 43; ++i) {
        const std::size_t value = alphabet.find(kept[i]);
        if (value == std::string_view::npos) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out[o++] = static_cast<std::uint8_t>(bits >> count);
            bits &= (1u << count) - 1;
        }
    }
    return out;  // 258 bits: the last two are dropped
}

// One UTF-8 sequence that is exactly `text`: its code point, or nullopt.
std::optional<char32_t> refWholeCharacter(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length;
    char32_t value;
    if (lead < 0x80) {
        length = 1, value = lead;
    } else if ((lead & 0xe0) == 0xc0) {
        length = 2, value = lead & 0x1f;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3, value = lead & 0x0f;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4, value = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (text.size() != length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xc0) != 0x80) return std::nullopt;
        value = (value << 6) | (c & 0x3f);
    }
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return std::nullopt;
    return value;
}

bool refIsSpace(char32_t c) {
    static constexpr char32_t spaces[] = {0x09,   0x0a,   0x0b,   0x0c,   0x0d,   0x20,   0x85,   0xa0,   0x1680,
                                          0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                          0x2009, 0x200a, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000};
    return std::find(std::begin(spaces), std::end(spaces), c) != std::end(spaces);
}

std::string_view refTrim(std::string_view text) {
    for (;;) {
        bool removed = false;
        for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
            auto c = refWholeCharacter(text.substr(0, length));
            if (c && refIsSpace(*c)) {
                text.remove_prefix(length);
                removed = true;
                break;
            }
        }
        if (!removed) break;
    }
    for (;;) {
        bool removed = false;
        for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
            auto c = refWholeCharacter(text.substr(text.size() - length));
            if (c && refIsSpace(*c)) {
                text.remove_suffix(length);
                removed = true;
                break;
            }
        }
        if (!removed) break;
    }
    return text;
}

std::optional<Bytes> refReadPrivateKey(std::string_view firstBytes) {
    auto key = refDecodeText(refTrim(firstBytes));
    if (!key || std::all_of(key->begin(), key->end(), [](std::uint8_t b) { return b == 0; })) return std::nullopt;
    return key;
}

void checkTextRoundTrip(const divuroz::Key25519& key) {
    const divuroz::KeyText text = divuroz::encodeKeyText(key);
    const std::string_view view = text.view();
    check(view[43] == '=', "encodeKeyText ends with '='", view);
    for (std::size_t i = 0; i < 43; ++i)
        check(alphabet.find(view[i]) != std::string_view::npos, "encodeKeyText alphabet", view);
    check(alphabet.find(view[42]) % 4 == 0, "encodeKeyText: free bits of the 43rd character are zero", view);
    auto back = divuroz::decodeKeyText(view);
    check(back && back->view() == key.view(), "decodeKeyText(encodeKeyText(k)) == k", view);
    auto ref = refDecodeText(view);
    check(ref && std::equal(ref->begin(), ref->end(), key.data()), "encodeKeyText agrees with the reference decoder",
          view);
    std::string variant(view);
    for (std::size_t low = 1; low < 4; ++low) {
        variant[42] = alphabet[alphabet.find(view[42]) + low];
        auto same = divuroz::decodeKeyText(variant);
        check(same && same->view() == key.view(), "the 43rd character's two low bits are ignored", variant);
    }
}

// Feeds `data` to readPrivateKey in pieces of `piece` bytes (0: as much as
// a read asks for) and checks what it asked for and what it gave.
void checkRead(std::string_view data, std::size_t piece) {
    doubles::MemorySource source(data, {piece});
    auto result = divuroz::readPrivateKey(source);
    const std::size_t consumed = std::min<std::size_t>(data.size(), 65);
    check(source.handedOut() == consumed, "readPrivateKey reads up to 65 bytes or the end", data);
    for (const auto& read : source.reads()) {
        check(read.asked > 0 && read.at + read.asked <= 65, "readPrivateKey never asks for a byte past the 65th", data);
    }
    auto ref = refReadPrivateKey(data.substr(0, consumed));
    check(result.has_value() == ref.has_value(), "readPrivateKey accepts exactly the reference's inputs", data);
    if (result) {
        check(std::equal(ref->begin(), ref->end(), result->data()), "readPrivateKey gives the reference's key", data);
    } else {
        check(result.error().message == "invalid private key", "readPrivateKey's content failure",
              result.error().message);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::asText(data, size);

    // decodeKeyText
    {
        auto decoded = divuroz::decodeKeyText(text);
        auto ref = refDecodeText(text);
        check(decoded.has_value() == ref.has_value(), "decodeKeyText accepts exactly the reference's texts", text);
        if (decoded) {
            check(std::equal(ref->begin(), ref->end(), decoded->data()), "decodeKeyText gives the reference's bytes",
                  text);
            checkTextRoundTrip(*decoded);
        }
    }

    // trimSpace
    {
        const std::string_view trimmed = divuroz::trimSpace(text);
        if (!trimmed.empty()) {
            check(trimmed.data() >= text.data() && trimmed.data() + trimmed.size() <= text.data() + text.size(),
                  "trimSpace gives a part of its input", text);
        }
        const std::string_view ref = refTrim(text);
        check(trimmed == ref && (ref.empty() || trimmed.data() == ref.data()), "trimSpace agrees with the reference",
              text);
        check(divuroz::trimSpace(trimmed) == trimmed, "trimSpace is idempotent", text);
    }

    // readPrivateKey
    checkRead(text, 0);
    if (size > 0) checkRead(text, static_cast<std::size_t>(data[0] % 7) + 1);

    // Raw keys.
    if (size >= 32) {
        divuroz::Key25519 key;
        std::copy(data, data + 32, key.data());
        checkTextRoundTrip(key);
    }
    return 0;
}
