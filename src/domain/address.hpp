// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// IP addresses, UDP endpoints and networks: parsing, name resolution and the
// exact text forms that the configuration protocol carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "error.hpp"
#include "platform/ip_address.hpp"
#include "platform/resolve.hpp"

namespace divuroz {

// The longest IPv6 text, without a terminating NUL: eight groups of four
// hexadecimal digits and seven colons.
inline constexpr std::size_t ipv6TextMax = 39;

struct UdpEndpoint {
    IpAddress address;       // size 0 when the host part was empty
    std::uint16_t port = 0;
    std::string zone;        // only for an IPv6 literal written with "%zone"
    friend bool operator==(const UdpEndpoint&, const UdpEndpoint&) = default;
};

struct Network {
    IpAddress address;       // 4 or 16 bytes, every bit after the prefix cleared
    std::uint8_t prefixLength = 0;
    friend bool operator==(const Network&, const Network&) = default;
};

struct HostPort {
    std::string_view host;  // brackets removed
    std::string_view port;
};

// Splits "host:port" or "[host]:port" at the last colon. Failures read
// "address TEXT: missing port in address" and the like.
Result<HostPort> splitHostPort(std::string_view text);

// Resolves a host-and-port text to one UDP address. Names and services go
// through the resolver; literals never do.
Result<UdpEndpoint> resolveEndpoint(std::string_view text, const Resolver& resolver = systemResolver());

// Parses "address/length" (CIDR) and clears the host bits. Failure:
// "invalid CIDR address: TEXT".
Result<Network> parseNetwork(std::string_view text);

// Text forms written into the set request.
std::string formatIPv4(const std::uint8_t* bytes);   // 4 bytes, dotted decimal
std::string formatIPv6(const std::uint8_t* bytes);   // 16 bytes, RFC 5952 compressed
std::string formatEndpoint(const UdpEndpoint& endpoint);
std::string formatNetwork(const Network& network);

}  // namespace divuroz
