// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The four command bodies that `run` dispatches to. Each returns success or
// the one failure that `main` reports; none writes to standard error.
#pragma once

#include <string_view>

#include "error.hpp"

namespace divuroz {

// Prints a fresh private key in text form and a line feed.
Result<> genkey();

// Reads a private key on standard input and prints its public key.
Result<> pubkey();

// Succeeds, printing nothing, when the interface has a configuration socket
// whose daemon answers the get query with a valid reply.
Result<> show(std::string_view interfaceName);

// Installs the private key read from the key file and exactly one peer: the
// gateway, with its endpoint, one allowed network and a keepalive of 25 s.
Result<> setPeer(std::string_view interfaceName, std::string_view keyFilePath, std::string_view gatewayKeyText,
                 std::string_view endpointText, std::string_view allowedNetworkText);

}  // namespace divuroz
