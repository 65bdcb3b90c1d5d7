// SPDX-License-Identifier: MIT
// Wiping of secret bytes, done so that the compiler cannot drop it. Every
// wipe in the tool goes through this one function.
#pragma once

#include <cstddef>

// How the wipe is done: the C library's explicit_bzero (Linux, the BSDs), its
// memset_s (macOS), or else libsodium's sodium_memzero, which links the part
// of libsodium that holds it (DIVUROZ_WIPE_WITH_SODIUM).
#if !defined(__APPLE__) && !defined(__linux__) && !defined(__FreeBSD__) && !defined(__OpenBSD__)
#define DIVUROZ_WIPE_WITH_SODIUM 1
#endif

namespace divuroz {

void secureWipe(void* data, std::size_t size);

}  // namespace divuroz
