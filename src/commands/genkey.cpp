// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "commands/commands.hpp"
#include "commands/key_line.hpp"
#include "domain/keys.hpp"

namespace divuroz {

Result<> genkey() { return writeKeyLine(randomPrivateKey()); }

}  // namespace divuroz
