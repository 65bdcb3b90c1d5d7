// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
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

// Below the stack pointer nothing is in use, as the tool installs no signal
// handler that could run there. Kept out of line, so that the wipe starts
// below the caller's frame, whichever build made it.
[[gnu::noinline]] void wipeStackBelow() {
#if defined(__x86_64__)
    __asm__ volatile("lea -2048(%%rsp), %%rdi\n\tmov $256, %%ecx\n\txor %%eax, %%eax\n\trep stosq" ::
                         : "rdi", "rcx", "rax", "memory", "cc");
#elif defined(__aarch64__)
    __asm__ volatile("mov x10, sp\n\tsub x9, x10, #2048\n"
                     "1:\n\tstp xzr, xzr, [x9], #16\n\tcmp x9, x10\n\tb.lo 1b" ::
                         : "x9", "x10", "memory", "cc");
#endif
}

}  // namespace divuroz
