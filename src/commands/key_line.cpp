// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "commands/key_line.hpp"

#include <algorithm>

#include "platform/io.hpp"

namespace divuroz {

Result<> writeKeyLine(const Key25519& key) {
    Secret<keyTextSize + 1> line;
    const KeyText text = encodeKeyText(key);
    std::copy_n(text.data(), keyTextSize, line.data());
    line[keyTextSize] = '\n';
    return standardOutput.write(line.data(), line.size());
}

}  // namespace divuroz
