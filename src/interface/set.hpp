// The set operation: one request that installs the private key and exactly
// one peer, replacing every peer the interface had.
#pragma once

#include <string_view>

#include "address.hpp"
#include "error.hpp"
#include "keys.hpp"
#include "platform/secure.hpp"

namespace divuroz {

// The nine-line set request. It holds the private key, so it lives in a
// buffer that is wiped.
SecretBuffer buildSetRequest(const Key25519& privateKey, const Key25519& gatewayKey,
                             const UdpEndpoint& endpoint, const Network& allowedNetwork);

// Finds the interface's socket, connects, writes the request in one write
// (then wipes it), reads once into 32 bytes and accepts only "errno=0" after
// trimming. The connection is closed before it returns.
Result<> configureInterface(std::string_view interfaceName, SecretBuffer& request);

}  // namespace divuroz
