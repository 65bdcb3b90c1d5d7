// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Wiping of secret bytes, done so that the compiler cannot drop it. Every
// wipe of a secret's own bytes in the tool goes through secureWipe.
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

// Zeroes the 2 KiB of the stack below the caller's frame, where functions it
// called before, now returned, may have left a copy of a secret: a build that
// keeps values in memory rather than in registers (a debug or sanitizer
// build) spills them there, and nothing need overwrite them before the tool
// waits. On x86-64 and arm64; elsewhere it does nothing.
void wipeStackBelow();

}  // namespace divuroz
