// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Checks of what the code relies on but the compiler cannot see, such as
// how far past a text the block checks may read. They are on in Debug,
// sanitizer and fuzz builds (DIVUROZ_CHECKED), where a broken one stops the
// process at once with a message naming it, and off in Release, where they
// cost nothing.
#pragma once

namespace divuroz {

// Writes "divuroz: broken expectation: CONDITION (FILE:LINE)" to standard
// error and aborts.
[[noreturn]] void expectationBroken(const char* condition, const char* file, int line);

}  // namespace divuroz

#if defined(DIVUROZ_CHECKED)
#define DIVUROZ_EXPECTS(condition) \
    ((condition) ? static_cast<void>(0) : ::divuroz::expectationBroken(#condition, __FILE__, __LINE__))
#else
#define DIVUROZ_EXPECTS(condition) static_cast<void>(0)
#endif
