// UNIX-domain stream sockets. Writes never raise SIGPIPE: a peer that has gone
// is an error value, never the end of the process.
#pragma once

#include <cstddef>
#include <string_view>

#include "error.hpp"
#include "platform/fd.hpp"

namespace divuroz {

// Failure: "dial unix PATH: connect: reason", with the errno.
Result<UniqueFd> connectUnix(std::string_view path);

// Sends every byte. Failure: "write unix PATH: reason".
Result<> sendAll(int fd, const void* data, std::size_t size, std::string_view path);

// One read of at most `size` bytes; 0 means the peer closed. Failure:
// "read unix PATH: reason".
Result<std::size_t> receive(int fd, void* buffer, std::size_t size, std::string_view path);

}  // namespace divuroz
