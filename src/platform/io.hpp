// Blocking reads and writes on descriptors, retried on EINTR.
#pragma once

#include <cstddef>
#include <string_view>

#include "error.hpp"

namespace divuroz {

// "OPERATION NAME: reason", carrying the errno.
Error ioFailure(std::string_view operation, std::string_view name, int code);

// One read of at most `size` bytes; 0 means end of data. Failure:
// "read NAME: reason".
Result<std::size_t> readSome(int fd, void* buffer, std::size_t size, std::string_view name);

// Writes every byte, continuing after partial writes. Failure:
// "write NAME: reason".
Result<> writeAll(int fd, const void* data, std::size_t size, std::string_view name);

}  // namespace divuroz
