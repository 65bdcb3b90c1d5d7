// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "platform/io.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace divuroz {

bool retryAfter(int code, int fd, bool writing) {
    if (code == EINTR) return true;
    if (code != EAGAIN && code != EWOULDBLOCK) return false;
    pollfd entry{fd, writing ? short{POLLOUT} : short{POLLIN}, 0};
    for (;;) {
        if (::poll(&entry, 1, -1) >= 0) return true;
        if (errno != EINTR) return false;
    }
}

Result<std::size_t> readSome(int fd, std::string_view name, void* buffer, std::size_t size) {
    return readSome(fd, name, buffer, size, ::read);
}

Result<> writeAll(int fd, std::string_view name, const void* data, std::size_t size) {
    return writeAll(fd, name, data, size, ::write);
}

}  // namespace divuroz
