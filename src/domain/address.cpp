// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "domain/address.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "message_text.hpp"
#include "platform/inet.hpp"
#include "platform/resolve.hpp"

namespace divuroz {

namespace {

// The longest IPv4 text, without a terminating NUL: "255.255.255.255".
constexpr std::size_t ipv4TextMax = 15;

// Writes `value` in decimal without leading zeros.
char* writeDecimal(char* out, unsigned value) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) *out++ = digits[--count];
    return out;
}

char* writeIPv4(char* out, const std::uint8_t* bytes) {
    for (int i = 0; i < 4; ++i) {
        if (i > 0) *out++ = '.';
        out = writeDecimal(out, bytes[i]);
    }
    return out;
}

// RFC 5952: lower-case hex groups without leading zeros; the longest run of
// at least two zero groups (the leftmost of equally long runs) becomes "::".
// Never a dotted IPv4 tail.
char* writeIPv6(char* out, const std::uint8_t* bytes) {
    unsigned groups[8];
    for (std::size_t i = 0; i < 8; ++i) groups[i] = (unsigned{bytes[2 * i]} << 8) | bytes[2 * i + 1];

    int bestStart = -1, bestLength = 0;
    for (int i = 0; i < 8;) {
        if (groups[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && groups[j] == 0) ++j;
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }
    if (bestLength < 2) {
        bestStart = -1;
        bestLength = 0;
    }

    for (int i = 0; i < 8; ++i) {
        if (i == bestStart) {
            *out++ = ':';
            *out++ = ':';
            i += bestLength - 1;
            continue;
        }
        // A colon separates groups, except right after "::".
        if (i > 0 && i != bestStart + bestLength) *out++ = ':';
        unsigned group = groups[i];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            unsigned digit = (group >> shift) & 0xf;
            if (digit != 0 || started || shift == 0) {
                *out++ = hexAlphabet[digit];
                started = true;
            }
        }
    }
    return out;
}

// The address text of an endpoint or a network: empty for no address,
// dotted decimal for IPv4 and IPv4-mapped IPv6, otherwise compressed IPv6.
char* writeAddress(char* out, const IpAddress& address) {
    if (address.size == 4) return writeIPv4(out, address.bytes.data());
    if (address.size == 16) {
        if (isIPv4Mapped(address.bytes.data())) return writeIPv4(out, address.bytes.data() + 12);
        return writeIPv6(out, address.bytes.data());
    }
    return out;
}

Error addressFailure(std::string_view text, std::string_view reason) {
    return Error::plain(concat("address ", text, ": ", reason));
}

// The port part of an endpoint: empty is 0; digits after at most one sign
// are a decimal number; anything else names a UDP service.
Result<std::uint16_t> resolvePort(std::string_view text, const Resolver& resolver) {
    if (text.empty()) return std::uint16_t{0};

    std::string_view digits = text;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    bool numeric = !digits.empty() &&
                   std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!numeric) return resolver.udpPort(text);

    // Saturates: any value past 65535 is just out of range.
    std::uint32_t value = 0;
    for (char c : digits) {
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 65535) {
            value = 65536;
            break;
        }
    }
    if (value > 65535 || (negative && value != 0)) return fail(addressFailure(text, "invalid port"));
    return static_cast<std::uint16_t>(value);
}

// An IPv6 literal with a non-empty "%zone" after it; the zone is split at
// the first '%'.
std::optional<UdpEndpoint> zonedIPv6Literal(std::string_view host) {
    std::size_t percent = host.find('%');
    if (percent == std::string_view::npos || percent + 1 == host.size()) return std::nullopt;
    auto address = parseIPv6Literal(host.substr(0, percent));
    if (!address) return std::nullopt;
    UdpEndpoint endpoint;
    endpoint.address = *address;
    endpoint.zone.assign(host.substr(percent + 1));
    return endpoint;
}

void clearHostBits(IpAddress& address, unsigned prefixLength) {
    for (unsigned i = 0; i < address.size; ++i) {
        unsigned firstBit = i * 8;
        if (firstBit >= prefixLength) {
            address.bytes[i] = 0;
        } else if (prefixLength - firstBit < 8) {
            address.bytes[i] &= static_cast<std::uint8_t>(0xff00u >> (prefixLength - firstBit));
        }
    }
}

}  // namespace

Result<HostPort> splitHostPort(std::string_view text) {
    auto failure = [&](std::string_view reason) { return fail(addressFailure(text, reason)); };

    std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return failure("missing port in address");

    std::string_view host;
    std::size_t hostStart = 0, afterHost = 0;  // where stray brackets are looked for
    if (text.front() == '[') {
        std::size_t end = text.find(']');
        if (end == std::string_view::npos) return failure("missing ']' in address");
        if (end + 1 == text.size()) return failure("missing port in address");
        if (end + 1 != colon) {
            if (text[end + 1] == ':') return failure("too many colons in address");
            return failure("missing port in address");
        }
        host = text.substr(1, end - 1);
        hostStart = 1;
        afterHost = end + 1;
    } else {
        host = text.substr(0, colon);
        if (host.find(':') != std::string_view::npos) return failure("too many colons in address");
    }
    if (text.find('[', hostStart) != std::string_view::npos) return failure("unexpected '[' in address");
    if (text.find(']', afterHost) != std::string_view::npos) return failure("unexpected ']' in address");

    return HostPort{host, text.substr(colon + 1)};
}

Result<UdpEndpoint> resolveEndpoint(std::string_view text, const Resolver& resolver) {
    if (text.empty()) return UdpEndpoint{};

    auto parts = splitHostPort(text);
    if (!parts) return fail(std::move(parts.error()));

    // The port first: a bad port is reported without any name lookup.
    auto port = resolvePort(parts->port, resolver);
    if (!port) return fail(std::move(port.error()));

    std::string_view host = parts->host;
    UdpEndpoint endpoint;
    endpoint.port = *port;
    if (host.empty()) return endpoint;

    if (auto v4 = parseIPv4Literal(host)) {
        endpoint.address = *v4;
        return endpoint;
    }
    if (auto v6 = parseIPv6Literal(host)) {
        endpoint.address = *v6;
        return endpoint;
    }
    if (auto zoned = zonedIPv6Literal(host)) {
        zoned->port = *port;
        return std::move(*zoned);
    }

    auto candidates = resolver.hostAddresses(host);
    if (!candidates) return fail(std::move(candidates.error()));

    // A bracketed host asks for IPv6, any other for IPv4; when no address of
    // that kind came back, the first one stands.
    const bool wantIPv4 = text.find('[') == std::string_view::npos;
    auto chosen = std::find_if(candidates->begin(), candidates->end(),
                               [&](const IpAddress& a) { return a.isIPv4() == wantIPv4; });
    endpoint.address = chosen != candidates->end() ? *chosen : candidates->front();
    return endpoint;
}

Result<Network> parseNetwork(std::string_view text) {
    auto failure = [&] { return fail(Error::plain(concat("invalid CIDR address: ", text))); };

    std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return failure();
    std::string_view addressText = text.substr(0, slash);
    std::string_view lengthText = text.substr(slash + 1);

    // inet_pton refuses a zone anyway; the explicit test keeps that true on
    // every system.
    if (addressText.find('%') != std::string_view::npos) return failure();
    std::optional<IpAddress> address = parseIPv4Literal(addressText);
    if (!address) address = parseIPv6Literal(addressText);
    if (!address) return failure();

    if (lengthText.empty()) return failure();
    const unsigned maxLength = address->size * 8u;
    unsigned length = 0;
    for (char c : lengthText) {
        if (c < '0' || c > '9') return failure();
        length = length * 10 + static_cast<unsigned>(c - '0');
        if (length > maxLength) return failure();  // also keeps long digit strings from overflowing
    }

    Network network;
    network.address = *address;
    network.prefixLength = static_cast<std::uint8_t>(length);
    clearHostBits(network.address, length);
    return network;
}

std::string formatIPv4(const std::uint8_t* bytes) {
    char buffer[ipv4TextMax];
    return std::string(buffer, writeIPv4(buffer, bytes));
}

std::string formatIPv6(const std::uint8_t* bytes) {
    char buffer[ipv6TextMax];
    return std::string(buffer, writeIPv6(buffer, bytes));
}

std::string formatEndpoint(const UdpEndpoint& endpoint) {
    char buffer[ipv6TextMax];
    char* end = writeAddress(buffer, endpoint.address);
    const std::string_view addressText(buffer, static_cast<std::size_t>(end - buffer));
    const bool bracketed = addressText.find(':') != std::string_view::npos ||
                           endpoint.zone.find(':') != std::string::npos;

    std::string text;
    text.reserve(addressText.size() + endpoint.zone.size() + 9);
    if (bracketed) text += '[';
    text.append(addressText);
    if (!endpoint.zone.empty()) {
        text += '%';
        text += endpoint.zone;
    }
    if (bracketed) text += ']';
    text += ':';
    char port[5];
    text.append(port, writeDecimal(port, endpoint.port));
    return text;
}

std::string formatNetwork(const Network& network) {
    IpAddress address = network.address;
    unsigned length = network.prefixLength;
    // An IPv4-mapped IPv6 network goes out as the IPv4 network it stands for.
    if (address.size == 16 && length >= 96 && isIPv4Mapped(address.bytes.data())) {
        std::memmove(address.bytes.data(), address.bytes.data() + 12, 4);
        address.size = 4;
        length -= 96;
    }

    char buffer[ipv6TextMax + 4];
    char* end = writeAddress(buffer, address);
    *end++ = '/';
    end = writeDecimal(end, length);
    return std::string(buffer, end);
}

}  // namespace divuroz
