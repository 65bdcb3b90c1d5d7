// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Reads and writes on descriptors: the standard streams, the key file and
// the connections to daemons, all through the one loop below. Each clears
// the vector registers before it can wait (platform/vector_registers.hpp).
// Every call blocks until it is done: it is retried on EINTR and, since the
// caller may have handed over a descriptor in non-blocking mode (whose flags
// are shared and so are left alone), waits for readiness on EAGAIN.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

#include "error.hpp"
#include "platform/byte_source.hpp"
#include "platform/vector_registers.hpp"

namespace divuroz {

// Whether a call that failed with `code` is to be made again: after an
// interruption, and after EAGAIN once the descriptor is ready to be written
// (`writing`) or read. A failed wait leaves the call's own failure standing.
bool retryAfter(int code, int fd, bool writing);

// One read of at most `size` bytes; 0 means end of data. Failure:
// "read NAME: reason". `call` reads once as read(2) does: a connection
// passes recv(2).
template <class Call>
Result<std::size_t> readSome(int fd, std::string_view name, void* buffer, std::size_t size, Call call) {
    clearVectorRegisters();  // the read may wait for the peer or the stream
    for (;;) {
        const ssize_t got = call(fd, buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        const int code = errno;
        if (!retryAfter(code, fd, false)) return fail(Error::system("read", name, code));
    }
}

// Writes every byte, continuing after partial writes. Failure:
// "write NAME: reason". `call` writes once as write(2) does: a connection
// passes send(2) with its flags.
template <class Call>
Result<> writeAll(int fd, std::string_view name, const void* data, std::size_t size, Call call) {
    clearVectorRegisters();  // the write may wait for the reader
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = call(fd, bytes, size);
        if (put < 0) {
            const int code = errno;
            if (retryAfter(code, fd, true)) continue;
            return fail(Error::system("write", name, code));
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return {};
}

// The same with read(2) and write(2): the standard streams and files.
Result<std::size_t> readSome(int fd, std::string_view name, void* buffer, std::size_t size);
Result<> writeAll(int fd, std::string_view name, const void* data, std::size_t size);

// A standard stream, with the name that its failures carry.
class Stream final : public ByteSource {
public:
    constexpr Stream(int fd, std::string_view name) : fd_(fd), name_(name) {}
    Result<std::size_t> read(char* buffer, std::size_t size) override { return readSome(fd_, name_, buffer, size); }
    Result<> write(const void* data, std::size_t size) { return writeAll(fd_, name_, data, size); }

private:
    int fd_;
    std::string_view name_;
};

inline constinit Stream standardInput{0, "/dev/stdin"};
inline constinit Stream standardOutput{1, "/dev/stdout"};
inline constinit Stream standardError{2, "/dev/stderr"};

}  // namespace divuroz
