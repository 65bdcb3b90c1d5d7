// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The plain IP address value that the platform's parsers and resolver give.
#pragma once

#include <array>
#include <cstdint>

namespace divuroz {

// Whether 16 address bytes are an IPv6 address in IPv4-mapped form: ten zero
// bytes, two 0xff bytes, then the IPv4 address.
inline bool isIPv4Mapped(const std::uint8_t* bytes) {
    constexpr std::uint8_t mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    for (int i = 0; i < 12; ++i) {
        if (bytes[i] != mappedPrefix[i]) return false;
    }
    return true;
}

struct IpAddress {
    std::array<std::uint8_t, 16> bytes{};  // the first `size` bytes are used
    std::uint8_t size = 0;                 // 0: no address, 4: IPv4, 16: IPv6

    // IPv4, or IPv6 in IPv4-mapped form (::ffff:a.b.c.d).
    bool isIPv4() const { return size == 4 || (size == 16 && isIPv4Mapped(bytes.data())); }
    friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

}  // namespace divuroz
