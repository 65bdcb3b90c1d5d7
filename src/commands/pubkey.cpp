// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "commands/commands.hpp"
#include "commands/key_line.hpp"
#include "domain/keys.hpp"
#include "platform/io.hpp"

namespace divuroz {

Result<> pubkey() {
    Key25519 publicKey;
    {
        auto privateKey = readPrivateKey(standardInput);
        if (!privateKey) return fail(std::move(privateKey.error()));
        publicKey = derivePublicKey(*privateKey);
    }  // The private key is wiped here, before the write, which may block for
       // as long as the reader of standard output takes.
    return writeKeyLine(keyLineOf(publicKey));
}

}  // namespace divuroz
