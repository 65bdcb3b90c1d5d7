// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The set exchange over a fresh connection to a configuration socket.
#pragma once

#include <string_view>

#include "error.hpp"
#include "platform/secret.hpp"

namespace divuroz {

// Connects, writes the request in one write (which consumes it), reads once
// into 32 bytes and accepts only "errno=0" after trimming; anything else is
// the reply failure. The connection is closed before it returns.
Result<> configureInterface(std::string_view socketPath, SecretBuffer request);

}  // namespace divuroz
