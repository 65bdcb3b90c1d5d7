// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Numeric address literals, read by the system's inet_pton. Nothing here
// looks a name up or accepts a zone; callers split a "%zone" off first.
#pragma once

#include <optional>
#include <string_view>

#include "platform/ip_address.hpp"

namespace divuroz {

// Exactly an IPv4 address in dotted decimal; a 4-byte IpAddress.
std::optional<IpAddress> parseIPv4Literal(std::string_view text);

// Exactly an IPv6 address (a dotted IPv4 tail allowed, no zone); a 16-byte
// IpAddress.
std::optional<IpAddress> parseIPv6Literal(std::string_view text);

}  // namespace divuroz
