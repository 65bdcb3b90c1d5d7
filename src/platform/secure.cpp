// SPDX-License-Identifier: MIT
// memset_s is declared only for those who ask for it, by the C standard's
// name for asking.
// NOLINTNEXTLINE(bugprone-reserved-identifier, readability-identifier-naming)
#define __STDC_WANT_LIB_EXT1__ 1

#include "platform/secure.hpp"

#if defined(DIVUROZ_WIPE_WITH_SODIUM)
#include <sodium.h>
#else
#include <cstring>
#endif

namespace divuroz {

void secureWipe(void* data, std::size_t size) {
#if defined(DIVUROZ_WIPE_WITH_SODIUM)
    sodium_memzero(data, size);
#elif defined(__APPLE__)
    // It fails only for a null pointer or a size beyond RSIZE_MAX.
    (void)::memset_s(data, size, 0, size);
#else
    ::explicit_bzero(data, size);
#endif
}

}  // namespace divuroz
