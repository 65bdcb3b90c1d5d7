// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The get exchange: ask a daemon for its configuration and check the reply
// as it arrives.
#pragma once

#include <string_view>

#include "error.hpp"

namespace divuroz {

// Connects to the socket, sends "get=1\n\n" and reads the reply with
// parseGetReply. The connection is closed before it returns.
Result<> queryInterface(std::string_view socketPath);

}  // namespace divuroz
