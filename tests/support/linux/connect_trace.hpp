// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Holding a process by ptrace at a moment of its connect, so that a test can
// change the world around it right then, and the stage built on it.
//
// The process must be kept from passing its connect until the trace is in
// place: a Listener whose backlog is full does that, for a process that
// connects to it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "process.hpp"

namespace e2e {

// Traces a process from construction on (PTRACE_SEIZE, and a stop at once).
// The destructor lets it go; a tracer that ends first takes it along
// (PTRACE_O_EXITKILL).
class ConnectTrace {
public:
    enum class Moment {
        Entering,   // about to connect (everything before is done)
        Connected,  // a connect has just succeeded, nothing written yet
    };

    explicit ConnectTrace(pid_t pid);
    ~ConnectTrace();
    ConnectTrace(const ConnectTrace&) = delete;
    ConnectTrace& operator=(const ConnectTrace&) = delete;

    // False when the system refused the trace; failure() says why.
    bool attached() const { return attached_; }
    const std::string& failure() const { return failure_; }

    // Runs the process on, one system call at a time, until `moment` of its
    // first connect that gets there; false if the process ended (or tracing
    // failed) first, with failure() saying so. Its own signals are passed on.
    // A process that ends is left for its parent to reap.
    bool stopAt(Moment moment);

    // Lets the process run on untraced.
    void detach();

private:
    // Waits for the next stop and takes it; false when the process ended
    // instead (ended_), or waiting failed.
    bool nextStop();

    pid_t pid_;
    bool ended_ = false;
    bool attached_ = false;
    int status_ = 0;
    std::uint64_t lastCall_ = ~std::uint64_t{0};
    std::string failure_;
};

// A run of the tool on a stage set by ptrace: its outcome, or why the
// system refused the trace (`untraceable`, a reason to skip, not a fault).
struct StagedRun {
    RunResult result;
    std::string untraceable;
};

// Runs the tool with `args` against a daemon at `socketPath` that closes the
// connection after the tool's connect has succeeded and before the tool can
// write anything: the tool is held there by a ConnectTrace meanwhile. So the
// tool's first write always meets a connection its peer has closed. Throws
// std::runtime_error when the tool never gets there.
StagedRun runWithConnectionClosedBeforeWrite(const std::string& socketPath, const std::vector<std::string>& args,
                                             const RunOptions& options = {});

}  // namespace e2e
