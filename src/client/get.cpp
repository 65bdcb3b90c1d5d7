// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "client/get.hpp"

#include "client/reply_rules.hpp"
#include "platform/unix_socket.hpp"

namespace divuroz {

Result<> queryInterface(std::string_view socketPath) {
    auto connection = connectUnix(socketPath);
    if (!connection) return fail(std::move(connection.error()));
    if (auto sent = connection->send("get=1\n\n"); !sent) return sent;
    return parseGetReply(*connection);
}

}  // namespace divuroz
