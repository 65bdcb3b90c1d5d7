// The system's name resolution and service database, for UDP.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ip_address.hpp"
#include "error.hpp"

namespace divuroz {

// Every IPv4 and IPv6 address that the resolver gives for `host`, in the
// resolver's order, whatever address families this machine has configured.
// Failure: "lookup HOST: no such host" or "lookup HOST: " and the resolver's
// reason; such errors carry no errno.
Result<std::vector<IpAddress>> lookupHostAddresses(std::string_view host);

// The UDP port of a named service. Failure: "lookup udp/NAME: unknown port".
Result<std::uint16_t> lookupUdpPort(std::string_view service);

}  // namespace divuroz
