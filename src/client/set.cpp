// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "client/set.hpp"

#include <utility>

#include "client/reply_failure.hpp"
#include "domain/text.hpp"
#include "platform/unix_socket.hpp"

namespace divuroz {

Result<> configureInterface(std::string_view socketPath, SecretBuffer request) {
    auto connection = connectUnix(socketPath);
    if (!connection) return fail(std::move(connection.error()));
    // The send consumes the request, and with it the private key, before the
    // daemon's answer is awaited.
    if (auto sent = connection->send(std::move(request)); !sent) return sent;

    // One read: the reply is judged on whatever its first piece holds.
    char reply[32];
    auto got = connection->read(reply, sizeof reply);
    if (!got) return fail(std::move(got.error()));
    if (*got == 0) return fail(Error::plain("EOF"));
    const std::string_view answer = trimSpace(std::string_view(reply, *got));
    if (answer != "errno=0") return fail(replyFailure(answer));
    return {};
}

}  // namespace divuroz
