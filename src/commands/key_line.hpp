// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The one line that genkey and pubkey print.
#pragma once

#include "domain/keys.hpp"
#include "error.hpp"

namespace divuroz {

// Writes the key's text form and a line feed to standard output, 45 bytes in
// one write request.
Result<> writeKeyLine(const Key25519& key);

}  // namespace divuroz
