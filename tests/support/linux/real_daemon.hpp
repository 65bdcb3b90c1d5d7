// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The real daemon, wireguard-go, run inside the test namespace (use it from a
// RealDaemonTest), with raw protocol exchanges with it:
//
//     RealDaemon daemon("wg0");
//     EXPECT_TRUE(daemon.exchange("get=1\n\n").ends_with("errno=0\n\n"));
//
// It throws std::runtime_error when it cannot be started, which fails the test
// with the reason; its destructor stops it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace e2e {

class RealDaemon {
public:
    // Starts wireguard-go for interface `name`, with standard input on
    // /dev/null and its output in logPath(), and waits (at most
    // `startTimeout`) until its socket accepts connections.
    explicit RealDaemon(std::string name = "wg0", std::chrono::milliseconds startTimeout = std::chrono::seconds(10));
    ~RealDaemon();  // SIGTERM, SIGKILL after a bounded wait, reaped
    RealDaemon(const RealDaemon&) = delete;
    RealDaemon& operator=(const RealDaemon&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& name() const { return name_; }
    std::string socketPath() const;  // /var/run/wireguard/NAME.sock
    std::string logPath() const;
    std::string log() const;  // what the daemon has written so far

    // Connects afresh, writes `request` whole, and returns the reply read up
    // to and including its first empty line (or up to the end of the stream).
    std::string exchange(const std::string& request,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    std::string name_;
    pid_t pid_ = -1;
};

}  // namespace e2e
