// Reads and writes on descriptors that the tool was handed or opened as
// files: the standard streams and the key file. Every call blocks until it is
// done: it is retried on EINTR and, since the caller may have handed over a
// descriptor in non-blocking mode (whose flags are shared and so are left
// alone), waits for readiness on EAGAIN.
#pragma once

#include <cstddef>
#include <string_view>

#include "error.hpp"

namespace divuroz {

// A descriptor with the name that its failures carry.
struct Stream {
    int fd;
    std::string_view name;
};

inline constexpr Stream standardInput{0, "/dev/stdin"};
inline constexpr Stream standardOutput{1, "/dev/stdout"};
inline constexpr Stream standardError{2, "/dev/stderr"};

// "OPERATION NAME: reason", carrying the errno.
Error ioFailure(std::string_view operation, std::string_view name, int code);

// One read of at most `size` bytes; 0 means end of data. Failure:
// "read NAME: reason".
Result<std::size_t> readSome(Stream stream, void* buffer, std::size_t size);

// Writes every byte, continuing after partial writes. Failure:
// "write NAME: reason".
Result<> writeAll(Stream stream, const void* data, std::size_t size);

}  // namespace divuroz
