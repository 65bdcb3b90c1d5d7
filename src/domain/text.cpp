// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "domain/text.hpp"

#include <cstddef>

#include "utf8.hpp"

namespace divuroz {

namespace {

bool isUnicodeSpace(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000: return true;
        default: return c >= 0x2000 && c <= 0x200A;
    }
}

}  // namespace

std::string_view trimSpace(std::string_view text) {
    // Leading: ASCII white space byte by byte, other characters only where
    // they decode as valid UTF-8.
    while (!text.empty()) {
        char32_t c;
        std::size_t length = decodeUtf8(text, c);
        if (length == 0 || !isUnicodeSpace(c)) break;
        text.remove_prefix(length);
    }
    // Trailing: find where the last character starts (at most three
    // continuation bytes back) and require it to decode to the very end.
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        const std::size_t limit = text.size() >= 4 ? text.size() - 4 : 0;
        while (start > limit && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        char32_t c;
        std::size_t length = decodeUtf8(text.substr(start), c);
        if (length == 0 || start + length != text.size() || !isUnicodeSpace(c)) break;
        text.remove_suffix(length);
    }
    return text;
}

}  // namespace divuroz
