// SPDX-License-Identifier: MIT
#include "client/get.hpp"
#include "client/lookup.hpp"
#include "commands/commands.hpp"

namespace divuroz {

Result<> show(std::string_view interfaceName) {
    auto socketPath = findSocket(interfaceName);
    if (!socketPath) return applyNotFoundRule(fail(std::move(socketPath.error())));
    return applyNotFoundRule(queryInterface(*socketPath));
}

}  // namespace divuroz
