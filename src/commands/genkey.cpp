// SPDX-License-Identifier: MIT
#include "commands/commands.hpp"
#include "commands/key_line.hpp"
#include "domain/keys.hpp"

namespace divuroz {

Result<> genkey() {
    auto key = randomPrivateKey();
    if (!key) return fail(std::move(key.error()));
    return writeKeyLine(*key);
}

}  // namespace divuroz
