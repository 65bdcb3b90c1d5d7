// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// X25519 scalar multiplication by the base point (RFC 7748).
#pragma once

#include <cstdint>

namespace divuroz {

// out = X25519(scalar, 9). The scalar is clamped on a private copy.
void x25519Base(std::uint8_t out[32], const std::uint8_t scalar[32]);

}  // namespace divuroz
