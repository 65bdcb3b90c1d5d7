// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Name resolution and the service database, for UDP: the system's, behind a
// seam through which tests answer from a table of their own.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "platform/ip_address.hpp"

namespace divuroz {

class Resolver {
public:
    // Every IPv4 and IPv6 address of `host`, in the resolver's order.
    // Failure: "lookup HOST: no such host" or "lookup HOST: " and the
    // resolver's reason; such errors carry no errno.
    virtual Result<std::vector<IpAddress>> hostAddresses(std::string_view host) const = 0;

    // The UDP port of a named service. Failure: "lookup udp/NAME: unknown
    // port".
    virtual Result<std::uint16_t> udpPort(std::string_view service) const = 0;

protected:
    ~Resolver() = default;
};

// The system's resolver (getaddrinfo, whatever address families this
// machine has configured) and service database (getservbyname).
const Resolver& systemResolver();

// The failures as the system's resolver words them, for resolvers that stand
// in for it.
Error lookupFailure(std::string_view host, std::string_view reason);
Error unknownServiceFailure(std::string_view service);

}  // namespace divuroz
