// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Shared pieces of the fuzz targets: the way a target reports a broken
// property, small reference implementations written independently of src/,
// and the test that keeps endpoint fuzzing away from the resolver.
#pragma once

#include <arpa/inet.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "domain/address.hpp"

namespace fuzz {

// A property does not hold: print what and abort, so that libFuzzer keeps the
// input as a crash.
[[noreturn]] inline void violation(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "\n==== property violated: %s\n", what);
    if (!detail.empty()) {
        std::fputs("     detail: ", stderr);
        for (unsigned char c : detail) {
            if (c >= 0x20 && c < 0x7f && c != '\\') {
                std::fputc(c, stderr);
            } else {
                std::fprintf(stderr, "\\x%02x", c);
            }
        }
        std::fputc('\n', stderr);
    }
    std::abort();
}

inline void check(bool condition, const char* what, std::string_view detail = {}) {
    if (!condition) violation(what, detail);
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// ---- text of addresses -------------------------------------------------

inline std::string refIPv4(const std::uint8_t* b) {
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

// RFC 5952 compressed form, never with a dotted tail.
inline std::string refIPv6(const std::uint8_t* b) {
    unsigned groups[8];
    for (int i = 0; i < 8; ++i) groups[i] = (unsigned{b[2 * i]} << 8) | b[2 * i + 1];
    int runStart = -1, runLength = 0;
    for (int i = 0; i < 8; ++i) {
        int length = 0;
        while (i + length < 8 && groups[i + length] == 0) ++length;
        if (length > runLength) {
            runStart = i;
            runLength = length;
        }
    }
    auto join = [&](int from, int to) {
        std::string out;
        char piece[8];
        for (int i = from; i < to; ++i) {
            if (i > from) out += ':';
            std::snprintf(piece, sizeof piece, "%x", groups[i]);
            out += piece;
        }
        return out;
    };
    if (runLength < 2) return join(0, 8);
    return join(0, runStart) + "::" + join(runStart + runLength, 8);
}

inline bool isMapped(const std::uint8_t* b) {
    static constexpr std::uint8_t prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(b, prefix, 12) == 0;
}

inline std::string refAddressText(const divuroz::IpAddress& a) {
    if (a.size == 4) return refIPv4(a.bytes.data());
    if (a.size == 16) return isMapped(a.bytes.data()) ? refIPv4(a.bytes.data() + 12) : refIPv6(a.bytes.data());
    return {};
}

inline std::string refEndpointText(const divuroz::UdpEndpoint& e) {
    std::string host = refAddressText(e.address);
    if (!e.zone.empty()) host += "%" + e.zone;
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return host + ":" + std::to_string(e.port);
}

inline std::string refNetworkText(const divuroz::Network& n) {
    const auto& a = n.address;
    if (a.size == 16 && n.prefixLength >= 96 && isMapped(a.bytes.data())) {
        return refIPv4(a.bytes.data() + 12) + "/" + std::to_string(n.prefixLength - 96);
    }
    return refAddressText(a) + "/" + std::to_string(n.prefixLength);
}

// ---- numeric literals, by the system's inet_pton ------------------------

inline std::optional<divuroz::IpAddress> refLiteral(std::string_view text, int family) {
    if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string copy(text);
    divuroz::IpAddress a;
    if (::inet_pton(family, copy.c_str(), a.bytes.data()) != 1) return std::nullopt;
    a.size = family == AF_INET ? 4 : 16;
    return a;
}

// ---- integers and networks ----------------------------------------------

// The integer rule: an optional sign, one or more digits, a value in the
// signed 64-bit range. The value, or nullopt with the reason of the failure
// ("invalid syntax" or "value out of range").
inline std::optional<long long> refInteger(std::string_view text, std::string* reason = nullptr) {
    auto failure = [&](const char* why) {
        if (reason != nullptr) *reason = why;
        return std::nullopt;
    };
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return failure("invalid syntax");
    // The range, by the digits as text: fewer than 19 significant digits are
    // in it, more are out, and 19 are compared with the bound.
    while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
    const std::string_view bound = negative ? "9223372036854775808" : "9223372036854775807";
    if (text.size() > bound.size() || (text.size() == bound.size() && text > bound))
        return failure("value out of range");
    const std::string digits = (negative ? "-" : "") + std::string(text);
    return std::stoll(digits);
}

// A network in CIDR notation: an IPv4 or IPv6 literal without a zone, "/",
// and decimal digits worth at most 32 or 128; the address with every bit
// after the prefix cleared.
inline std::optional<divuroz::Network> refNetwork(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view address = text.substr(0, slash);
    std::string_view length = text.substr(slash + 1);
    if (address.find('%') != std::string_view::npos) return std::nullopt;
    auto literal = refLiteral(address, AF_INET);
    if (!literal) literal = refLiteral(address, AF_INET6);
    if (!literal) return std::nullopt;
    if (length.empty() || length.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    while (length.size() > 1 && length.front() == '0') length.remove_prefix(1);
    if (length.size() > 3) return std::nullopt;
    const unsigned bits = static_cast<unsigned>(std::stoul(std::string(length)));
    if (bits > literal->size * 8u) return std::nullopt;
    divuroz::Network n;
    n.address = *literal;
    n.prefixLength = static_cast<std::uint8_t>(bits);
    for (unsigned bit = bits; bit < literal->size * 8u; ++bit) {
        n.address.bytes[bit / 8] &= static_cast<std::uint8_t>(~(0x80u >> (bit % 8)));
    }
    return n;
}

// ---- host and port ------------------------------------------------------

struct RefHostPort {
    std::string_view host, port;
};

// "host:port" split at the last colon; a host with a colon only inside
// brackets; no bracket anywhere else.
inline std::optional<RefHostPort> refSplitHostPort(std::string_view text) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view host = text.substr(0, colon);
    const std::string_view port = text.substr(colon + 1);
    if (port.find_first_of("[]") != std::string_view::npos) return std::nullopt;
    if (!host.empty() && host.front() == '[') {
        if (host.size() < 2 || host.back() != ']') return std::nullopt;
        host = host.substr(1, host.size() - 2);
        if (host.find_first_of("[]") != std::string_view::npos) return std::nullopt;
        return RefHostPort{host, port};
    }
    if (host.find_first_of(":[]") != std::string_view::npos) return std::nullopt;
    return RefHostPort{host, port};
}

inline bool portIsNumeric(std::string_view port) {
    if (port.empty()) return true;
    if (port.front() == '+' || port.front() == '-') port.remove_prefix(1);
    if (port.empty()) return false;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The port of a numeric port text, or nullopt when out of range.
inline std::optional<std::uint16_t> refPort(std::string_view port) {
    if (port.empty()) return 0;
    bool negative = port.front() == '-';
    if (port.front() == '+' || port.front() == '-') port.remove_prefix(1);
    while (port.size() > 1 && port.front() == '0') port.remove_prefix(1);
    if (port.size() > 5) return std::nullopt;
    const unsigned long value = std::stoul(std::string(port));
    if (value > 65535 || (negative && value != 0)) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// A host that resolves without the resolver: empty, an IPv4 or IPv6
// literal, or an IPv6 literal with a non-empty zone of any bytes.
inline bool hostIsLiteral(std::string_view host) {
    if (host.empty()) return true;
    if (refLiteral(host, AF_INET) || refLiteral(host, AF_INET6)) return true;
    const std::size_t percent = host.find('%');
    if (percent == std::string_view::npos || percent + 1 == host.size()) return false;
    return refLiteral(host.substr(0, percent), AF_INET6).has_value();
}

// True when resolving `text` can neither look up a name nor a service: the
// text is empty, does not split (by either splitter), or every split gives a
// numeric port and a literal host.
inline bool endpointIsOffline(std::string_view text) {
    if (text.empty()) return true;
    if (auto ref = refSplitHostPort(text)) {
        if (!portIsNumeric(ref->port) || !hostIsLiteral(ref->host)) return false;
    }
    if (auto parts = divuroz::splitHostPort(text)) {
        if (!portIsNumeric(parts->port) || !hostIsLiteral(parts->host)) return false;
    }
    return true;
}

}  // namespace fuzz
