// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Connections to UNIX-domain stream sockets. Writes never raise SIGPIPE: a
// peer that has gone is an error value, never the end of the process.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "error.hpp"
#include "message_text.hpp"
#include "platform/byte_source.hpp"
#include "platform/fd.hpp"
#include "platform/secret.hpp"

namespace divuroz {

// A connection that owns its descriptor, closed when it goes away, and the
// name that its failures give it, "unix PATH". It reads as a ByteSource.
class Connection final : public ByteSource {
public:
    // Sends every byte. Failure: "write unix PATH: reason".
    Result<> send(std::string_view bytes);

    // Sends every byte of a secret, which is wiped before this returns,
    // sent or not: nothing of it is left while the caller waits for the
    // answer.
    Result<> send(SecretBuffer secret);

    // One read of at most `size` bytes; 0 means the peer closed. Failure:
    // "read unix PATH: reason".
    Result<std::size_t> read(char* buffer, std::size_t size) override;

private:
    friend Result<Connection> connectUnix(std::string_view path);
    Connection(UniqueFd fd, std::string_view path) : fd_(std::move(fd)), name_(concat("unix ", path)) {}

    UniqueFd fd_;
    std::string name_;
};

// Failure: "dial unix PATH: connect: reason", with the errno.
Result<Connection> connectUnix(std::string_view path);

}  // namespace divuroz
