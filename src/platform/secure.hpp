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

// Zeroes the general registers that every function must give back to its
// caller as it found them (x86-64: rbx and r12-r15; arm64: x19-x28), for a
// caller whose own work has left copies of a secret in them: the functions
// it calls next save those registers on the stack, where the copies would
// stay while such a function waits. Inline, as it must be: it takes effect
// in the caller's frame, and the compiler keeps nothing of the caller's own
// in those registers across it. The frame pointer's register is left alone,
// as a build may reserve it. Elsewhere it does nothing.
[[gnu::always_inline]] inline void clearPreservedRegisters() {
#if defined(__x86_64__)
    __asm__ volatile("xor %%ebx, %%ebx\n\txor %%r12d, %%r12d\n\txor %%r13d, %%r13d\n\txor %%r14d, %%r14d\n\t"
                     "xor %%r15d, %%r15d" ::
                         : "rbx", "r12", "r13", "r14", "r15");
#elif defined(__aarch64__)
    __asm__ volatile("mov x19, xzr\n\tmov x20, xzr\n\tmov x21, xzr\n\tmov x22, xzr\n\tmov x23, xzr\n\t"
                     "mov x24, xzr\n\tmov x25, xzr\n\tmov x26, xzr\n\tmov x27, xzr\n\tmov x28, xzr" ::
                         : "x19", "x20", "x21", "x22", "x23", "x24", "x25", "x26", "x27", "x28");
#endif
}

}  // namespace divuroz
