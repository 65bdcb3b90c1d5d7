// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Stands in for linux/close_on_exec.cpp: one call per descriptor.
#include "close_on_exec.hpp"

#include <fcntl.h>

namespace e2e {

void markHighDescriptorsCloseOnExec(int bound) {
    for (int fd = 3; fd < bound; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace e2e
