// The set request: nine lines that install the private key and exactly one
// peer, replacing every peer the interface had.
#pragma once

#include "domain/address.hpp"
#include "domain/keys.hpp"
#include "domain/secret.hpp"

namespace divuroz {

// The request holds the private key in wire form, so it is built in a
// buffer that wipes itself; no other copy of the key's forms is left.
SecretBuffer buildSetRequest(const Key25519& privateKey, const Key25519& gatewayKey,
                             const UdpEndpoint& endpoint, const Network& allowedNetwork);

}  // namespace divuroz
