// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The operating system's cryptographically secure random source.
#pragma once

#include <cstddef>

namespace divuroz {

// Fills the buffer, blocking until the bytes are there. Nothing can go on
// without them: should the source fail, the buffer is wiped and the process
// ends at once with status 2, after "divuroz: fatal: reading random data
// failed: REASON" on standard error and no error line.
void fillRandom(void* buffer, std::size_t size);

}  // namespace divuroz
