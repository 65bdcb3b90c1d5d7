// The set exchange over a fresh connection to a configuration socket.
#pragma once

#include <string_view>

#include "domain/secret.hpp"
#include "error.hpp"

namespace divuroz {

// Connects, writes the request in one write (and wipes it right after),
// reads once into 32 bytes and accepts only "errno=0" after trimming;
// anything else is the reply failure. The connection is closed before it
// returns.
Result<> configureInterface(std::string_view socketPath, SecretBuffer&& request);

}  // namespace divuroz
