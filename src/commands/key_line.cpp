// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "commands/key_line.hpp"

#include <algorithm>

#include "platform/io.hpp"
#include "platform/vector_registers.hpp"

namespace divuroz {

Result<> writeKeyLine(const Key25519& key) {
    Secret<keyTextSize + 1> line;
    const KeyText text = encodeKeyText(key);
    std::copy_n(text.data(), keyTextSize, line.data());
    line[keyTextSize] = '\n';
    // Making the key and its text (and, for pubkey, the private key it came
    // from) went through vector registers; the write may block for as long
    // as the reader of standard output takes.
    clearVectorRegisters();
    return standardOutput.write(line.data(), line.size());
}

}  // namespace divuroz
