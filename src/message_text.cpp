// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "message_text.hpp"

#include "utf8.hpp"

namespace divuroz {

namespace {

// "\t", "\r", "\n", or "\x" and two lower-case hexadecimal digits.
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

}  // namespace

std::string lowerFirstLetter(std::string text) {
    auto upper = [&](std::size_t i) { return i < text.size() && text[i] >= 'A' && text[i] <= 'Z'; };
    if (upper(0) && !upper(1)) text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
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

void appendWithoutControls(std::string& out, std::string_view message) {
    for (std::size_t i = 0; i < message.size();) {
        const auto byte = static_cast<unsigned char>(message[i]);
        if (byte >= 0x20 && byte < 0x7F) {  // printable ASCII, most of any message
            out += message[i++];
            continue;
        }
        // A byte that is no part of valid UTF-8 stands for itself.
        char32_t character = byte;
        std::size_t length = 1;
        if (byte >= 0x80) {
            char32_t decoded = 0;
            if (const std::size_t sequence = decodeUtf8(message.substr(i), decoded); sequence != 0) {
                character = decoded;
                length = sequence;
            }
        }
        const std::string_view bytes = message.substr(i, length);
        i += length;
        if (character < 0x20 || (character >= 0x7F && character <= 0x9F)) {
            for (const char c : bytes) appendEscapedByte(out, static_cast<unsigned char>(c));
        } else {
            out += bytes;
        }
    }
}

}  // namespace divuroz
