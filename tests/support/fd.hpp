// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Owned file descriptors, closed by their destructor, and descriptors made
// close-on-exec.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

namespace e2e {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~Fd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// The null device, open for reading and writing, close-on-exec: a standard
// stream for a started program that reads nothing or whose output nobody
// needs. Empty, with errno set, when it cannot be opened.
inline Fd openNullDevice() { return Fd(::open("/dev/null", O_RDWR | O_CLOEXEC)); }

struct FdPair {
    Fd read;
    Fd write;
};

// A close-on-exec pipe, or nothing with errno set. The flag is set after the
// pipe is made; a program the harness starts in between still gets nothing
// but its standard streams (see spawnProgram).
inline std::optional<FdPair> openPipe() {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    FdPair pipe{Fd(fds[0]), Fd(fds[1])};
    if (::fcntl(fds[0], F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(fds[1], F_SETFD, FD_CLOEXEC) != 0) return std::nullopt;
    return pipe;
}

// Marks `fd` close-on-exec; returns it, or -1 with errno set (closing it) when
// that fails or `fd` is -1 already.
inline int closeOnExec(int fd) {
    if (fd >= 0 && ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace e2e
