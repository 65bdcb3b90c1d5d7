// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "platform/x25519.hpp"

#include <sodium.h>

namespace divuroz {

void x25519Base(std::uint8_t out[32], const std::uint8_t scalar[32]) {
    // sodium_init() is deliberately not called: it only selects per-CPU
    // implementations, and the one it picks on x86-64 for this operation does
    // a generic ladder, slower than the portable code's fixed-base method that
    // stays selected without it. This call needs neither the library's random
    // source nor any other initialised state.
    //
    // The base-point form never yields the all-zero point, so it cannot fail.
    (void)crypto_scalarmult_curve25519_base(out, scalar);
}

}  // namespace divuroz
