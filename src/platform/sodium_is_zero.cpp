// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// libsodium's X25519 code (platform/x25519.cpp calls it) names
// sodium_is_zero. In the static archive that function's object also holds
// the library's initialisation, its guarded allocator and its random source,
// and linking it would bring their imports, each bound at every start. So
// the shipped binary, where it links the static libsodium, defines the one
// function here instead; CMakeLists.txt adds this file to divuroz alone, and
// never beside a shared libsodium, whose own it would take the place of.
// Where the wipe is libsodium's (DIVUROZ_WIPE_WITH_SODIUM,
// platform/secure.hpp), the binary needs that object anyway, and libsodium's
// own stays.
#include <cstddef>

#include "platform/secure.hpp"

#if !defined(DIVUROZ_WIPE_WITH_SODIUM)
// 1 when the n bytes at `bytes` are all zero, else 0, as libsodium's: in time
// independent of the bytes (the accumulator is volatile, so no early exit).
// NOLINTNEXTLINE(readability-identifier-naming): libsodium's name and signature
extern "C" int sodium_is_zero(const unsigned char* bytes, const std::size_t n) {
    volatile unsigned char any = 0;
    for (std::size_t i = 0; i < n; ++i) any = any | bytes[i];
    const unsigned value = any;
    return static_cast<int>(1U & ((value - 1U) >> 8U));
}
#endif
