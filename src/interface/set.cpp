/*
 * Turns the text arguments of a peer setup into one request and sends it to the interface's
 * daemon. setPeer reads the private key and parses the other values before any socket is looked
 * for, so a bad argument leaves the interface untouched. buildSetRequest then lays out the lines,
 * and configureInterface sends them and judges the answer. The first failure ends the work and is
 * returned.
 */
#include "interface/set.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

#include "interface/interface.hpp"
#include "interface/lookup.hpp"
#include "platform/fd.hpp"
#include "platform/unix_socket.hpp"

namespace divuroz {

namespace {
constexpr std::chrono::seconds keepaliveInterval{25};
}  // namespace

SecretBuffer buildSetRequest(const Key25519& privateKey, const Key25519& gatewayKey,
                             const UdpEndpoint& endpoint, const Network& allowedNetwork) {
    KeyWire privateWire, gatewayWire;
    // These digits are the private key in another form, so this copy is wiped too; the gateway's
    // key is public.
    WipeOnExit wipePrivate(privateWire.data(), privateWire.size());
    encodeKeyWire(privateKey, privateWire.data());
    encodeKeyWire(gatewayKey, gatewayWire.data());
    const std::string endpointText = formatEndpoint(endpoint);
    const std::string networkText = formatNetwork(allowedNetwork);
    const std::string keepalive = std::to_string(keepaliveInterval.count());  // whole seconds

    // The views point into the arrays and strings above, which must outlive the copying below.
    // Order matters: the lines after public_key describe that peer, and the empty line ends the
    // request.
    const std::string_view lines[] = {
        "set=1\n",
        "private_key=", {privateWire.data(), privateWire.size()}, "\n",
        "replace_peers=true\n",
        "public_key=", {gatewayWire.data(), gatewayWire.size()}, "\n",
        "endpoint=", endpointText, "\n",
        "persistent_keepalive_interval=", keepalive, "\n",
        "replace_allowed_ips=true\n",
        "allowed_ip=", networkText, "\n",
        "\n",
    };
    // The copy below checks no bounds, so both loops must run over the same pieces.
    std::size_t size = 0;
    for (auto piece : lines) size += piece.size();
    SecretBuffer request(size);
    char* out = request.data();
    for (auto piece : lines) out = std::copy(piece.begin(), piece.end(), out);
    return request;
}

Result<> configureInterface(std::string_view interfaceName, SecretBuffer& request) {
    auto socketPath = findSocket(interfaceName);
    if (!socketPath) return fail(std::move(socketPath.error()));
    auto connection = connectUnix(*socketPath);
    if (!connection) return fail(std::move(connection.error()));

    auto sent = sendAll(connection->get(), request.data(), request.size(), *socketPath);
    // Wiped before the result is looked at, so the key goes whether or not the write succeeded.
    // The caller cannot send the same request again.
    request.wipe();
    if (!sent) return sent;

    // One read: the reply is judged on whatever its first piece holds.
    char reply[32];
    auto got = receive(connection->get(), reply, sizeof reply, *socketPath);
    if (!got) return fail(std::move(got.error()));
    // Zero bytes means the daemon closed the connection without answering, which counts as a
    // failure.
    if (*got == 0) return fail("EOF");
    // A reply of "errno=0" and two line feeds is 9 bytes and trims to the 7 compared below.
    const std::string_view answer = trimSpace(std::string_view(reply, *got));
    if (answer != "errno=0") return fail(daemonFailure(answer));
    return {};
}

Result<> setPeer(std::string_view interfaceName, std::string_view keyFilePath,
                 std::string_view gatewayKeyText, std::string_view endpointText,
                 std::string_view allowedNetworkText) {
    // The key file is opened first and closed last, after the connection.
    const std::string path(keyFilePath);
    UniqueFd keyFile(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!keyFile) return fail(Error::system("open " + path, errno));

    auto privateKey = readPrivateKey({keyFile.get(), path});
    if (!privateKey) return fail(std::move(privateKey.error()));
    auto gatewayKey = decodeKeyText(gatewayKeyText);
    if (!gatewayKey) return fail("invalid gateway key");
    auto endpoint = resolveEndpoint(endpointText);
    if (!endpoint) return fail(std::move(endpoint.error()));
    auto allowedNetwork = parseNetwork(allowedNetworkText);
    if (!allowedNetwork) return fail(std::move(allowedNetwork.error()));

    SecretBuffer request = buildSetRequest(*privateKey, *gatewayKey, *endpoint, *allowedNetwork);
    return applyNotFoundRule(configureInterface(interfaceName, request));
}

}  // namespace divuroz
