// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "platform/unix_socket.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "message_text.hpp"
#include "platform/io.hpp"
#include "platform/vector_registers.hpp"

namespace divuroz {

namespace {

#if defined(MSG_NOSIGNAL)
constexpr int sendFlags = MSG_NOSIGNAL;
#else
constexpr int sendFlags = 0;  // SO_NOSIGPIPE is set on the socket instead
#endif

// The calls that the loop of io.hpp makes on a connection.
constexpr auto receive = [](int fd, void* buffer, std::size_t size) { return ::recv(fd, buffer, size, 0); };
constexpr auto sendWithoutSignal = [](int fd, const void* data, std::size_t size) {
    return ::send(fd, data, size, sendFlags);
};

// The longest socket address path, its NUL included: sun_path is 104 bytes on
// macOS and 108 on Linux. DIVUROZ_MACOS_CHOICES gives a Linux build macOS's
// limit, so that its tests run the tool with it.
#if defined(DIVUROZ_MACOS_CHOICES)
constexpr std::size_t pathCapacity = 104;
static_assert(pathCapacity <= sizeof(sockaddr_un::sun_path));
#else
constexpr std::size_t pathCapacity = sizeof(sockaddr_un::sun_path);
#endif

}  // namespace

Result<Connection> connectUnix(std::string_view path) {
    // The connection's name as its other failures give it, then the call.
    auto dialFailure = [&](int code) { return fail(Error::system("dial", concat("unix ", path, ": connect"), code)); };

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= pathCapacity) return dialFailure(ENAMETOOLONG);
    std::memcpy(address.sun_path, path.data(), path.size());

#if defined(SOCK_CLOEXEC) && !defined(DIVUROZ_MACOS_CHOICES)
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
#else
    // macOS has no SOCK_CLOEXEC: the flag is set right after the socket is
    // made (the process has a single thread, so no exec can come between).
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    if (fd) ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC);
#endif
    if (!fd) return dialFailure(errno);
#if defined(SO_NOSIGPIPE)
    // macOS only. Linux has no SO_NOSIGPIPE, so no build that runs here takes
    // this branch: the macOS cross-build (scripts/build-macos, part of
    // scripts/test-all) alone covers it, by compiling it.
    int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif

    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    clearVectorRegisters();  // connect waits while the listener's backlog is full
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) return dialFailure(errno);
    return Connection(std::move(fd), path);
}

Result<> Connection::send(std::string_view bytes) {
    return writeAll(fd_.get(), name_, bytes.data(), bytes.size(), sendWithoutSignal);
}

Result<> Connection::send(SecretBuffer secret) {
    // A parameter may live on to the end of the caller's statement; this
    // local ends here.
    const SecretBuffer owned = std::move(secret);
    return send(std::string_view(owned.data(), owned.size()));
}

Result<std::size_t> Connection::read(char* buffer, std::size_t size) {
    return readSome(fd_.get(), name_, buffer, size, receive);
}

}  // namespace divuroz
