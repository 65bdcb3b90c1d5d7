// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "error.hpp"

#include <cstring>

namespace divuroz {

std::string lowerFirstLetter(std::string text) {
    auto upper = [&](std::size_t i) { return i < text.size() && text[i] >= 'A' && text[i] <= 'Z'; };
    if (upper(0) && !upper(1)) text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string systemReason(int code) { return lowerFirstLetter(std::strerror(code)); }

void appendEscapedByte(std::string& out, unsigned char byte) {
    switch (byte) {
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default:
            out += "\\x";
            out += hexAlphabet[byte >> 4];
            out += hexAlphabet[byte & 0xF];
    }
}

std::string quoteBytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 2);
    out += '"';
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            appendEscapedByte(out, c);
        }
    }
    out += '"';
    return out;
}

Error Error::system(std::string_view operation, std::string_view name, int code) {
    return Error(concat(operation, " ", name, ": ", systemReason(code)), code);
}

}  // namespace divuroz
