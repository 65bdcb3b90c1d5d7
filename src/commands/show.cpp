// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "client/get.hpp"
#include "client/lookup.hpp"
#include "commands/commands.hpp"

namespace divuroz {

Result<> show(std::string_view interfaceName) {
    auto socketPath = findSocket(interfaceName);
    return applyNotFoundRule(socketPath ? queryInterface(*socketPath) : fail(std::move(socketPath.error())));
}

}  // namespace divuroz
