// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "commands/key_line.hpp"

#include <algorithm>

#include "platform/io.hpp"

namespace divuroz {

KeyLine keyLineOf(const Key25519& key) {
    KeyLine line;
    const KeyText text = encodeKeyText(key);
    std::copy_n(text.data(), keyTextSize, line.data());
    line[keyTextSize] = '\n';
    return line;
}

Result<> writeKeyLine(const KeyLine& line) { return standardOutput.write(line.data(), line.size()); }

}  // namespace divuroz
