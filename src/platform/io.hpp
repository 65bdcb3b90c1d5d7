// SPDX-License-Identifier: MIT
// Reads and writes on descriptors that the tool was handed or opened as
// files: the standard streams and the key file. Every call blocks until it is
// done: it is retried on EINTR and, since the caller may have handed over a
// descriptor in non-blocking mode (whose flags are shared and so are left
// alone), waits for readiness on EAGAIN.
#pragma once

#include <cstddef>
#include <string_view>

#include "error.hpp"
#include "platform/byte_source.hpp"

namespace divuroz {

// "OPERATION NAME: reason", carrying the errno.
Error ioFailure(std::string_view operation, std::string_view name, int code);

// One read of at most `size` bytes; 0 means end of data. Failure:
// "read NAME: reason".
Result<std::size_t> readSome(int fd, std::string_view name, void* buffer, std::size_t size);

// Writes every byte, continuing after partial writes. Failure:
// "write NAME: reason".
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
