// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The set request: nine lines that install the private key and exactly one
// peer, replacing every peer the interface had.
#pragma once

#include "domain/address.hpp"
#include "domain/keys.hpp"
#include "platform/secret.hpp"

namespace divuroz {

// The request holds the private key in wire form, so it is built in a
// buffer that wipes itself. It takes the private key over: the request is
// the only form of it left when this returns.
SecretBuffer buildSetRequest(Key25519 privateKey, const Key25519& gatewayKey, const UdpEndpoint& endpoint,
                             const Network& allowedNetwork);

}  // namespace divuroz
