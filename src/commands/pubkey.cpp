#include "commands/commands.hpp"
#include "commands/key_line.hpp"
#include "domain/keys.hpp"
#include "platform/io.hpp"

namespace divuroz {

Result<> pubkey() {
    auto privateKey = readPrivateKey(standardInput);
    if (!privateKey) return fail(std::move(privateKey.error()));
    return writeKeyLine(derivePublicKey(*privateKey));
}

}  // namespace divuroz
