// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "client/set_request.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>

namespace divuroz {

namespace {
constexpr std::chrono::seconds keepaliveInterval{25};
}  // namespace

SecretBuffer buildSetRequest(Key25519 privateKey, const Key25519& gatewayKey, const UdpEndpoint& endpoint,
                             const Network& allowedNetwork) {
    const KeyWire privateWire = encodeKeyWire(privateKey);
    const KeyWire gatewayWire = encodeKeyWire(gatewayKey);
    const std::string endpointText = formatEndpoint(endpoint);
    const std::string networkText = formatNetwork(allowedNetwork);
    const std::string keepalive = std::to_string(keepaliveInterval.count());  // whole seconds

    // One line of the request a row.
    // clang-format off
    const std::string_view lines[] = {
        "set=1\n",
        "private_key=", privateWire.view(), "\n",
        "replace_peers=true\n",
        "public_key=", gatewayWire.view(), "\n",
        "endpoint=", endpointText, "\n",
        "persistent_keepalive_interval=", keepalive, "\n",
        "replace_allowed_ips=true\n",
        "allowed_ip=", networkText, "\n",
        "\n",
    };
    // clang-format on
    std::size_t size = 0;
    for (auto piece : lines) size += piece.size();
    SecretBuffer request(size);
    char* out = request.data();
    // Each copy returns where the next piece begins: "set=1\n" fills bytes 0 to 5, so
    // "private_key=" starts at byte 6.
    for (auto piece : lines) out = std::copy(piece.begin(), piece.end(), out);
    return request;
}

}  // namespace divuroz
