// SPDX-License-Identifier: MIT
// The operating system's cryptographically secure random source.
#pragma once

#include <cstddef>

#include "error.hpp"

namespace divuroz {

// Fills the buffer, blocking until the bytes are there. A failure of the
// source is fatal: the error it returns has `fatal` set.
Result<> fillRandom(void* buffer, std::size_t size);

}  // namespace divuroz
