// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "close_on_exec.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace e2e {

void markHighDescriptorsCloseOnExec(int bound) {
    // One call for all; kernels before 5.11 refuse it.
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    for (int fd = 3; fd < bound; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace e2e
