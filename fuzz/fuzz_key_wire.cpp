// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The wire form of keys.
//
// The whole input is the text. Checked:
// - decodeKeyWire accepts exactly 64 hexadecimal digits of either case, gives
//   their bytes, and its encodeKeyWire is the lower-case input;
// - a failure names what the digits-in-pairs reading meets first: the first
//   non-digit (as U+00XX), else an odd count, else the wrong byte count;
// - when the input has 32 bytes, those as a key survive the wire round trip
//   in lower and upper case, and the text round trip.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "domain/keys.hpp"
#include "fuzz_support.hpp"

namespace {

using fuzz::check;

int refHex(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<unsigned char>(std::tolower(c));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string codePoint(unsigned char c) {
    char text[8];
    std::snprintf(text, sizeof text, "U+%04X", c);
    return text;
}

// What the failure must name: a code point, "odd", or the byte count.
std::string refFailureMark(std::string_view text) {
    const std::size_t pairs = text.size() / 2;
    for (std::size_t i = 0; i < 2 * pairs; ++i) {
        if (refHex(static_cast<unsigned char>(text[i])) < 0) return codePoint(static_cast<unsigned char>(text[i]));
    }
    if (text.size() % 2 != 0) {
        if (refHex(static_cast<unsigned char>(text.back())) < 0)
            return codePoint(static_cast<unsigned char>(text.back()));
        return "odd";
    }
    return std::to_string(pairs);
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void checkWireRoundTrip(const divuroz::Key25519& key) {
    const divuroz::KeyWire wire = divuroz::encodeKeyWire(key);
    const std::string_view view = wire.view();
    char expected[3];
    for (std::size_t i = 0; i < 32; ++i) {
        std::snprintf(expected, sizeof expected, "%02x", key[i]);
        check(view.substr(2 * i, 2) == std::string_view(expected, 2), "encodeKeyWire: lower-case hex, byte 0 first",
              view);
    }
    auto back = divuroz::decodeKeyWire(view);
    check(back && back->view() == key.view(), "decodeKeyWire(encodeKeyWire(k)) == k", view);
    std::string upper(view);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto fromUpper = divuroz::decodeKeyWire(upper);
    check(fromUpper && fromUpper->view() == key.view(), "decodeKeyWire reads upper case", upper);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::asText(data, size);

    bool allHex = true;
    for (unsigned char c : text) allHex = allHex && refHex(c) >= 0;
    const bool valid = size == 64 && allHex;

    auto decoded = divuroz::decodeKeyWire(text);
    check(decoded.has_value() == valid, "decodeKeyWire accepts exactly 64 hex digits", text);
    if (decoded) {
        for (std::size_t i = 0; i < 32; ++i) {
            const int expected = (refHex(data[2 * i]) << 4) | refHex(data[2 * i + 1]);
            check((*decoded)[i] == expected, "decodeKeyWire gives the digits' bytes", text);
        }
        const divuroz::KeyWire wire = divuroz::encodeKeyWire(*decoded);
        check(wire.view() == lower(text), "encodeKeyWire(decodeKeyWire(t)) is t in lower case", text);
    } else {
        const std::string& message = decoded.error().message;
        const std::string mark = refFailureMark(text);
        if (mark.starts_with("U+")) {
            check(message.find(mark) != std::string::npos, "decodeKeyWire names the first invalid byte", message);
        } else if (mark == "odd") {
            check(message.find("odd") != std::string::npos && message.find("U+") == std::string::npos,
                  "decodeKeyWire reports an odd digit count", message);
        } else {
            check(message.ends_with(": " + mark) && message.find("U+") == std::string::npos,
                  "decodeKeyWire gives the byte count", message);
        }
    }

    if (size >= 32) {
        divuroz::Key25519 key;
        std::copy(data, data + 32, key.data());
        checkWireRoundTrip(key);
        const divuroz::KeyText text44 = divuroz::encodeKeyText(key);
        auto back = divuroz::decodeKeyText(text44.view());
        check(back && back->view() == key.view(), "decodeKeyText(encodeKeyText(k)) == k");
    }
    return 0;
}
