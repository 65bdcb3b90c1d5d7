// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// A scripted daemon for the tool to talk to over a configuration socket, a
// plain listener, and raw exchanges on such sockets.
//
// FakeDaemon plays a scripted daemon: it listens on a UNIX stream socket,
// accepts one connection, reads and records the request, sends reply chunks
// with a pause between them (so that they arrive as separate reads), then
// ends the connection as scripted, and tells whether the client closed its
// end. Typical use, inside a NamespaceTest:
//
//     FakeDaemon daemon("/run/wireguard/wg0.sock", {.chunks = {"errno=0\n", "\n"}});
//     auto result = runTool({"show", "wg0"});
//     EXPECT_EQ(daemon.request(), "get=1\n\n");
//     EXPECT_TRUE(daemon.waitForClientClose());
//
// It throws std::runtime_error when it cannot be set up, which fails the test
// with the reason; its destructor stops everything it started. The real
// daemon, wireguard-go, is in linux/real_daemon.hpp.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fd.hpp"

namespace e2e {

class FakeDaemon {
public:
    enum class Ending {
        Close,      // close the connection after the last chunk
        HalfClose,  // shut down the sending side only, and keep reading
        StayOpen,   // keep the connection open until the daemon is destroyed
    };
    struct Script {
        std::vector<std::string> chunks{};  // sent in order, each with one send
        std::chrono::milliseconds pause{30};  // between two chunks
        Ending ending = Ending::Close;
        // Read the request (up to its empty line, "\n\n") before replying;
        // when false the chunks are sent right after accepting.
        bool awaitRequest = true;
    };

    // Listens on `socketPath` (which must not exist yet) before returning.
    FakeDaemon(std::string socketPath, Script script);
    ~FakeDaemon();  // stops the thread, closes everything, removes the socket
    FakeDaemon(const FakeDaemon&) = delete;
    FakeDaemon& operator=(const FakeDaemon&) = delete;

    const std::string& path() const { return path_; }

    // Whether any client has connected, accepted yet or still waiting.
    bool wasContacted();
    // The request: the bytes up to and including its first "\n\n", or all
    // bytes received when the client closed (or `wait` passed) before that.
    std::string request(std::chrono::milliseconds wait = std::chrono::seconds(5));
    // Everything received from the client so far, the request included.
    std::string received();
    // Waits for the client to close its end (a read returning 0); false when
    // it did not within `wait`. Not observable with Ending::Close after the
    // daemon has closed.
    bool waitForClientClose(std::chrono::milliseconds wait = std::chrono::seconds(5));
    // How many chunks had been sent when the client's close was seen.
    std::optional<std::size_t> chunksSentWhenClientClosed();

private:
    void serve();
    bool acceptOne();
    bool watch(std::optional<std::chrono::steady_clock::time_point> until);
    void sendChunk(const std::string& chunk);

    std::string path_;
    Script script_;
    Fd listener_;
    Fd connection_;
    FdPair stop_;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool accepted_ = false;
    bool clientClosed_ = false;
    std::string received_;
    std::size_t chunksSent_ = 0;
    std::optional<std::size_t> chunksSentAtClose_;

    std::thread thread_;
};

// A listening UNIX stream socket at `path`, for tests that accept by hand;
// the destructor removes the socket file. Throws std::runtime_error when it
// cannot listen.
struct Listener {
    Listener(std::string socketPath, int backlog);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // The next connection (waiting for one), close-on-exec; empty on failure.
    Fd accept() const;

    std::string path;
    Fd fd;
};

// Creates a socket file at `path` that nobody listens on: bound, then closed,
// so connecting to it is refused. Throws std::runtime_error on failure.
void createDeadSocket(const std::string& path);

// Connects to a UNIX stream socket; returns the connection or an empty Fd
// with errno set.
Fd connectUnix(const std::string& path);

// Connects to the socket at `path`, writes `request` whole, and returns the
// reply read up to and including its first empty line (or up to the end of
// the stream). Throws std::runtime_error on failure or when `timeout` passes.
std::string exchangeOnSocket(const std::string& path, const std::string& request,
                             std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace e2e
