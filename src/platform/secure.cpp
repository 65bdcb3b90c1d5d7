// SPDX-License-Identifier: MIT
#include "platform/secure.hpp"

#include <sodium.h>

namespace divuroz {

void secureWipe(void* data, std::size_t size) { sodium_memzero(data, size); }

}  // namespace divuroz
