// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The one line that genkey and pubkey print.
#pragma once

#include "domain/keys.hpp"
#include "error.hpp"
#include "platform/secret.hpp"

namespace divuroz {

// The key's text form and a line feed, 45 bytes.
using KeyLine = Secret<keyTextSize + 1>;
KeyLine keyLineOf(const Key25519& key);

// Writes the line to standard output in one write request.
Result<> writeKeyLine(const KeyLine& line);

}  // namespace divuroz
