// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "protocol.hpp"

#include <sstream>

namespace e2e {

namespace {
const std::string base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}  // namespace

std::vector<std::string> replyValues(const std::string& reply, const std::string& key) {
    std::vector<std::string> values;
    std::istringstream lines(reply);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(key + "=")) values.push_back(line.substr(key.size() + 1));
    }
    return values;
}

std::string keyTextToBytes(const std::string& text) {
    if (text.size() != 44 || text[43] != '=') return "";
    std::string bytes;
    unsigned bits = 0;
    int count = 0;
    for (std::size_t i = 0; i < 43; ++i) {
        const auto value = base64Alphabet.find(text[i]);
        if (value == std::string::npos) return "";
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xff);
        }
    }
    return bytes.size() == 32 ? bytes : "";
}

std::string keyBytesToText(const std::string& bytes) {
    if (bytes.size() != 32) return "";
    std::string text;
    unsigned bits = 0;
    int count = 0;
    for (const unsigned char byte : bytes) {
        bits = (bits << 8) | byte;
        count += 8;
        while (count >= 6) {
            count -= 6;
            text += base64Alphabet[(bits >> count) & 63];
        }
    }
    text += base64Alphabet[(bits << (6 - count)) & 63];  // 256 bits leave 4
    return text + "=";
}

std::string keyTextToHex(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : keyTextToBytes(text)) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

}  // namespace e2e
