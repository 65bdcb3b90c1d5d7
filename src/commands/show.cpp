// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "client/get.hpp"
#include "client/lookup.hpp"
#include "commands/commands.hpp"

namespace divuroz {

Result<> show(std::string_view interfaceName) { return exchangeWithInterface(interfaceName, queryInterface); }

}  // namespace divuroz
