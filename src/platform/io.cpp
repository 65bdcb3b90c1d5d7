// SPDX-License-Identifier: MIT
#include "platform/io.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace divuroz {

namespace {

// Whether a failed call should be made again: after an interruption, and
// after EAGAIN once the descriptor is ready. A failed poll leaves the call's
// own failure standing.
bool retryAfter(int code, int fd, short events) {
    if (code == EINTR) return true;
    if (code != EAGAIN && code != EWOULDBLOCK) return false;
    pollfd entry{fd, events, 0};
    for (;;) {
        if (::poll(&entry, 1, -1) >= 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

Error ioFailure(std::string_view operation, std::string_view name, int code) {
    return Error::system(concat(operation, " ", name), code);
}

Result<std::size_t> readSome(int fd, std::string_view name, void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        const int code = errno;
        if (!retryAfter(code, fd, POLLIN)) return fail(ioFailure("read", name, code));
    }
}

Result<> writeAll(int fd, std::string_view name, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0) {
            const int code = errno;
            if (retryAfter(code, fd, POLLOUT)) continue;
            return fail(ioFailure("write", name, code));
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return {};
}

}  // namespace divuroz
