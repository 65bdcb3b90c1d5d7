/* SPDX-FileCopyrightText: 2026-2027 The divuroz authors */
/* SPDX-License-Identifier: MIT */
/* Preloaded into the tool to make the system's random source fail. */
#include <errno.h>
#include <stddef.h>
#include <sys/types.h>

ssize_t getrandom(void *buffer, size_t length, unsigned int flags) {
    (void)buffer;
    (void)length;
    (void)flags;
    errno = EIO;
    return -1;
}
