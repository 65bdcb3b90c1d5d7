// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "platform/inet.hpp"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstring>

namespace divuroz {

namespace {

// The longest IPv6 literal inet_pton takes is 45 characters
// ("ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255"); anything that does not
// fit here cannot be an address, so it is refused without a copy on the heap.
constexpr std::size_t literalBufferSize = 64;

std::optional<IpAddress> parseLiteral(int family, std::string_view text, std::uint8_t size) {
    // inet_pton needs a NUL-terminated string, and an embedded NUL would cut
    // the text short and let trailing bytes pass unseen.
    if (text.empty() || text.size() >= literalBufferSize || std::memchr(text.data(), '\0', text.size()) != nullptr) {
        return std::nullopt;
    }
    char buffer[literalBufferSize];
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';

    IpAddress address;
    if (::inet_pton(family, buffer, address.bytes.data()) != 1) return std::nullopt;
    address.size = size;
    return address;
}

}  // namespace

std::optional<IpAddress> parseIPv4Literal(std::string_view text) { return parseLiteral(AF_INET, text, 4); }

std::optional<IpAddress> parseIPv6Literal(std::string_view text) { return parseLiteral(AF_INET6, text, 16); }

}  // namespace divuroz
