// The interface commands: `show` queries an interface's daemon, `setPeer`
// installs the private key and the one gateway peer.
#pragma once

#include <string_view>

#include "error.hpp"

namespace divuroz {

// Succeeds, printing nothing, when the interface has a configuration socket
// whose daemon answers the get query with a valid reply.
Result<> show(std::string_view interfaceName);

// Installs the private key read from the key file and exactly one peer: the
// gateway, with its endpoint, one allowed network and a keepalive of 25 s.
Result<> setPeer(std::string_view interfaceName, std::string_view keyFilePath,
                 std::string_view gatewayKeyText, std::string_view endpointText,
                 std::string_view allowedNetworkText);

}  // namespace divuroz
