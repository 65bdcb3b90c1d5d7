// IP addresses, UDP endpoints and networks: parsing, name resolution and the
// exact text forms that the configuration protocol carries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "error.hpp"
#include "platform/byte_scan.hpp"
#include "platform/ip_address.hpp"

namespace divuroz {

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

// Resolves a host-and-port text to one UDP address. Names go through the
// system's resolver; literals never do.
Result<UdpEndpoint> resolveEndpoint(std::string_view text);

// Parses "address/length" (CIDR) and clears the host bits. Failure:
// "invalid CIDR address: TEXT".
Result<Network> parseNetwork(std::string_view text);

// Quick acceptance of the usual numeric forms, for texts read in bulk. Each
// gives an answer only where the exact operation would accept the text with
// the same result; false says nothing, and the exact operation (inet_pton,
// resolveEndpoint, parseNetwork) decides. They read the text in blocks, past
// its end: hence PaddedText.
//
// Dotted decimal: four numbers up to 255, without leading zeros.
bool isPlainIPv4(PaddedText text);
// IPv6 text of hexadecimal groups, with at most one "::"; no dotted IPv4
// tail, no zone.
bool isPlainIPv6(PaddedText text);
// Empty, or a plain IPv4 address or a bracketed plain IPv6 address, a colon,
// and a port of one to five decimal digits up to 65535: resolveEndpoint
// accepts it without any lookup.
bool isPlainEndpoint(PaddedText text);
// A plain IPv4 or IPv6 address, "/", and a prefix length up to 32 or 128 of
// at most two or three decimal digits: parseNetwork accepts it.
bool isPlainNetwork(PaddedText text);

// Text forms written into the set request.
std::string formatIPv4(const std::uint8_t* bytes);   // 4 bytes, dotted decimal
std::string formatIPv6(const std::uint8_t* bytes);   // 16 bytes, RFC 5952 compressed
std::string formatEndpoint(const UdpEndpoint& endpoint);
std::string formatNetwork(const Network& network);

}  // namespace divuroz
