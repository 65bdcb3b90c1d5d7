// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "daemons.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "process.hpp"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void throwErrno(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path has to leave room for a terminating zero, which the zeroed struct supplies: with a
    // 108-byte sun_path, 107 characters fit and 108 are refused.
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + path);
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

Fd boundSocket(const std::string& path) {
    Fd sock(closeOnExec(::socket(AF_UNIX, SOCK_STREAM, 0)));
    if (!sock) throwErrno("socket");
    const sockaddr_un address = addressOf(path);
    if (::bind(sock.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throwErrno("bind " + path);
    }
    return sock;
}

int millisUntil(Clock::time_point deadline) {
    // Rounded up, so that 0.4 ms left polls for 1 ms instead of spinning at 0. A past deadline is
    // clamped to 0, since a negative timeout makes poll wait forever.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, left));
}

// An empty first line is a lone line feed, which the search for two in a row would miss.
bool endsReply(const std::string& bytes) { return bytes.starts_with("\n") || bytes.find("\n\n") != std::string::npos; }

}  // namespace

Fd connectUnix(const std::string& path) {
    Fd sock(closeOnExec(::socket(AF_UNIX, SOCK_STREAM, 0)));
    if (!sock) return sock;
    const sockaddr_un address = addressOf(path);
    if (::connect(sock.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return Fd();
    return sock;
}

// The returned Fd is a temporary, closed at the end of the statement; the socket file stays
// behind.
void createDeadSocket(const std::string& path) { boundSocket(path); }

// ---- Listener --------------------------------------------------------------

Listener::Listener(std::string socketPath, int backlog) : path(std::move(socketPath)), fd(boundSocket(path)) {
    if (::listen(fd.get(), backlog) != 0) {
        // A constructor that throws gets no destructor call, so the socket file is removed here,
        // with errno kept for the message.
        const int error = errno;
        ::unlink(path.c_str());
        errno = error;
        throwErrno("listen on " + path);
    }
}

Listener::~Listener() { ::unlink(path.c_str()); }

Fd Listener::accept() const { return Fd(closeOnExec(::accept(fd.get(), nullptr, nullptr))); }

// ---- FakeDaemon ------------------------------------------------------------

FakeDaemon::FakeDaemon(std::string socketPath, Script script)
    : path_(std::move(socketPath)), script_(std::move(script)) {
    ignoreSigpipeInTestProcess();
    listener_ = boundSocket(path_);
    if (::listen(listener_.get(), 8) != 0) throwErrno("listen " + path_);
    auto stop = openPipe();
    if (!stop) throwErrno("pipe");
    stop_ = std::move(*stop);
    // Started last, because the thread uses the listener, the stop pipe and the script at once.
    thread_ = std::thread([this] { serve(); });
}

FakeDaemon::~FakeDaemon() {
    // The byte is never read, so the pipe stays readable and later polls see the stop too. The
    // join has to finish before the members that the thread uses are destroyed.
    const char byte = 0;
    (void)!::write(stop_.write.get(), &byte, 1);
    thread_.join();
    ::unlink(path_.c_str());
}

void FakeDaemon::serve() {
    if (!acceptOne()) return;
    if (script_.awaitRequest) {
        bool stopped = false;
        while (!stopped) {
            {
                // The lock ends before watch(), which takes the same non-recursive mutex.
                // Searching all of received_ finds the empty line even when its two line feeds
                // came in separate reads.
                std::lock_guard lock(mutex_);
                if (clientClosed_ || received_.find("\n\n") != std::string::npos) break;
            }
            stopped = !watch(std::nullopt);
        }
        if (stopped) return;
    }
    for (std::size_t i = 0; i < script_.chunks.size(); ++i) {
        if (i > 0 && !watch(Clock::now() + script_.pause)) return;
        sendChunk(script_.chunks[i]);
    }
    switch (script_.ending) {
        case Ending::Close: connection_.reset(); return;
        case Ending::HalfClose: ::shutdown(connection_.get(), SHUT_WR); break;
        case Ending::StayOpen: break;
    }
    // Keeps recording until the stop; once the client has closed, watch() blocks on the stop pipe
    // alone.
    while (watch(std::nullopt)) {
    }
}

// Waits for a client or for the stop request; accepts under the lock, so that
// wasContacted() sees the connection either queued or accepted.
bool FakeDaemon::acceptOne() {
    pollfd fds[2] = {{listener_.get(), POLLIN, 0}, {stop_.read.get(), POLLIN, 0}};
    while (true) {
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return false;
        if (fds[1].revents != 0) return false;
        if (fds[0].revents == 0) continue;
        std::lock_guard lock(mutex_);
        connection_.reset(closeOnExec(::accept(listener_.get(), nullptr, nullptr)));
        if (!connection_) continue;
        accepted_ = true;
        changed_.notify_all();
        return true;
    }
}

// Reads from the client until `until` passes (or, without a deadline, until
// one read or close has been recorded). Returns false when asked to stop.
bool FakeDaemon::watch(std::optional<Clock::time_point> until) {
    while (true) {
        bool closed;
        {
            std::lock_guard lock(mutex_);
            closed = clientClosed_;
        }
        // poll skips a negative descriptor. A closed connection would stay readable and turn this
        // into a busy loop.
        pollfd fds[2] = {{stop_.read.get(), POLLIN, 0}, {closed ? -1 : connection_.get(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, until ? millisUntil(*until) : -1);
        if (ready < 0 && errno != EINTR) return false;
        if (fds[0].revents != 0) return false;
        if (fds[1].revents != 0) {
            char buffer[65536];
            const ssize_t got = ::recv(connection_.get(), buffer, sizeof buffer, 0);
            std::lock_guard lock(mutex_);
            if (got > 0) {
                received_.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                // Errors such as a reset count as a close too. The connection is not read again
                // after this, so the chunk count stays that of the first sighting.
                clientClosed_ = true;
                chunksSentAtClose_ = chunksSent_;
            }
            changed_.notify_all();
            // Without a deadline one event is enough and the caller decides whether to go on; with
            // one, reading continues until it passes.
            if (!until) return true;
        }
        if (until && Clock::now() >= *until) return true;
    }
}

void FakeDaemon::sendChunk(const std::string& chunk) {
    // A client that has gone makes this fail; the script goes on regardless.
    std::size_t sent = 0;
    while (sent < chunk.size()) {
        const ssize_t n = ::send(connection_.get(), chunk.data() + sent, chunk.size() - sent, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    std::lock_guard lock(mutex_);
    ++chunksSent_;
}

bool FakeDaemon::wasContacted() {
    std::lock_guard lock(mutex_);
    // An accepted connection has left the queue, so polling the listener would no longer show it.
    if (accepted_) return true;
    pollfd queued{listener_.get(), POLLIN, 0};
    return ::poll(&queued, 1, 0) > 0;
}

std::string FakeDaemon::request(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    // The result of the wait is ignored: after a timeout the bytes so far are returned.
    changed_.wait_for(lock, wait, [&] { return clientClosed_ || received_.find("\n\n") != std::string::npos; });
    const auto end = received_.find("\n\n");
    // In "get=1\n\n" the match is at 5, so 7 characters are kept, both line feeds included.
    return end == std::string::npos ? received_ : received_.substr(0, end + 2);
}

std::string FakeDaemon::received() {
    std::lock_guard lock(mutex_);
    return received_;
}

bool FakeDaemon::waitForClientClose(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, wait, [&] { return clientClosed_; });
}

std::optional<std::size_t> FakeDaemon::chunksSentWhenClientClosed() {
    std::lock_guard lock(mutex_);
    return chunksSentAtClose_;
}

std::string exchangeOnSocket(const std::string& path, const std::string& request, std::chrono::milliseconds timeout) {
    ignoreSigpipeInTestProcess();
    Fd sock = connectUnix(path);
    if (!sock) throwErrno("connect " + path);
    std::size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = ::send(sock.get(), request.data() + sent, request.size() - sent, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throwErrno("send to " + path);
        sent += static_cast<std::size_t>(n);
    }
    // Set once, after the request is sent, so a peer that trickles bytes cannot extend the wait.
    const auto deadline = Clock::now() + timeout;
    std::string reply;
    while (!endsReply(reply)) {
        pollfd readable{sock.get(), POLLIN, 0};
        const int ready = ::poll(&readable, 1, millisUntil(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) throwErrno("poll " + path);
        if (ready == 0)
            throw std::runtime_error("no complete reply from " + path + " in time; got " + printable(reply));
        char buffer[65536];
        const ssize_t got = ::recv(sock.get(), buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throwErrno("recv from " + path);
        if (got == 0) break;
        reply.append(buffer, static_cast<std::size_t>(got));
    }
    return reply;
}

}  // namespace e2e
