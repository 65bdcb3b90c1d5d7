/* SPDX-FileCopyrightText: 2026-2027 The divuroz authors */
/* SPDX-License-Identifier: MIT */
/* Preloaded into the tool to make its larger allocations fail: malloc
 * refuses every block of 4 KiB up to 64 KiB with ENOMEM, and hands every other
 * size to the C library's own allocator. Neither the dynamic loader nor the C
 * library asks for such a block before the tool's own code runs, and the
 * C++ runtime's pool for exceptions (72 KiB, where it is linked) still gets
 * its block, so the first failure is the tool's. */
#include <errno.h>
#include <stddef.h>

void *__libc_malloc(size_t size);

void *malloc(size_t size) {
    if (size >= 4096 && size < 65536) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_malloc(size);
}
