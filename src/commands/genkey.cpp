// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "commands/commands.hpp"
#include "commands/key_line.hpp"
#include "domain/keys.hpp"

namespace divuroz {

Result<> genkey() {
    // The key is wiped at the end of this statement, once its line is made:
    // before the write, which may block for as long as the reader of
    // standard output takes.
    const KeyLine line = keyLineOf(randomPrivateKey());
    return writeKeyLine(line);
}

}  // namespace divuroz
