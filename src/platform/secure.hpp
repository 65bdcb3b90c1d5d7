// SPDX-License-Identifier: MIT
// Wiping of secret bytes, done so that the compiler cannot drop it. Every
// wipe in the tool goes through this one function.
#pragma once

#include <cstddef>

namespace divuroz {

void secureWipe(void* data, std::size_t size);

}  // namespace divuroz
