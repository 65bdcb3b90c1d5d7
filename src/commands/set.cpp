// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "client/lookup.hpp"
#include "client/set.hpp"
#include "client/set_request.hpp"
#include "commands/commands.hpp"
#include "domain/address.hpp"
#include "domain/keys.hpp"
#include "platform/files.hpp"

namespace divuroz {

Result<> setPeer(std::string_view interfaceName, std::string_view keyFilePath, std::string_view gatewayKeyText,
                 std::string_view endpointText, std::string_view allowedNetworkText) {
    // The key file is opened first and closed last, after the connection.
    auto keyFile = File::openForReading(keyFilePath);
    if (!keyFile) return fail(std::move(keyFile.error()));

    auto privateKey = readPrivateKey(*keyFile);
    if (!privateKey) return fail(std::move(privateKey.error()));
    auto gatewayKey = decodeKeyText(gatewayKeyText);
    if (!gatewayKey) return fail(Error::plain("invalid gateway key"));
    auto endpoint = resolveEndpoint(endpointText);
    if (!endpoint) return fail(std::move(endpoint.error()));
    auto allowedNetwork = parseNetwork(allowedNetworkText);
    if (!allowedNetwork) return fail(std::move(allowedNetwork.error()));

    // The request takes the private key over, and the exchange the request:
    // it is gone once written, before the daemon answers.
    SecretBuffer request = buildSetRequest(std::move(*privateKey), *gatewayKey, *endpoint, *allowedNetwork);

    return exchangeWithInterface(
        interfaceName, [&](std::string_view socketPath) { return configureInterface(socketPath, std::move(request)); });
}

}  // namespace divuroz
