// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Starting programs from tests: the tool under test (runTool), any other
// program (runProgram), either started without waiting (RunningTool,
// RunningProgram), and long-running helpers stopped by pid (spawnProgram /
// stopProcess).
//
// Every descriptor the harness opens is close-on-exec, and a started child
// gets nothing but its three standard streams. The child inherits the
// namespaces of the calling thread and the environment of the test process.
// The test process itself ignores SIGPIPE from the first run on (so that
// feeding a child that stops reading cannot kill it); children get the
// default disposition back unless asked otherwise.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "fd.hpp"

namespace e2e {

// Work that a forked child does right before it execs, such as installing a
// system call filter: only async-signal-safe calls. It returns false, with
// errno set, when it fails, and the start fails with it.
struct BeforeExec {
    bool (*call)(const void* context) = nullptr;
    const void* context = nullptr;
};

struct RunOptions {
    // Bytes written to a pipe that is the child's standard input; the pipe is
    // closed once they are written (or once the child stops reading).
    std::string input{};
    // When >= 0, this descriptor (still owned by the caller) is the child's
    // standard input instead, and `input` is ignored. It shares the open file
    // description with the caller, so what the child leaves unread is still
    // there afterwards.
    int stdinFd = -1;
    // Start the child with this standard stream closed.
    bool closeStdin = false;
    bool closeStdout = false;
    bool closeStderr = false;
    // Standard output is a pipe whose read end is closed before the child
    // starts: its first write meets a broken pipe.
    bool stdoutReaderGone = false;
    // Start the child with SIGPIPE ignored (SIG_IGN set before exec).
    bool ignoreSigpipe = false;
    // Standard error is a pipe filled to the brim before the child starts, so
    // that the child blocks on its first write there until the pipe is
    // drained (by RunningProgram::finish); the filler is not part of the result.
    bool stderrFull = false;
    // The same for standard output.
    bool stdoutFull = false;
    // The child is killed with SIGKILL once this has passed (result.timedOut).
    std::chrono::milliseconds timeout{60'000};
    // When not 0, the child starts with this limit on its stack, in bytes
    // (as `ulimit -s` sets it, in KiB).
    std::size_t stackLimit = 0;
    BeforeExec beforeExec{};
};

struct RunResult {
    std::string out;     // every byte written to standard output
    std::string err;     // every byte written to standard error
    int status = -1;     // exit status, or -1 when ended by a signal
    int signal = 0;      // terminating signal, or 0 when it exited
    bool timedOut = false;
};

// Makes the test process ignore SIGPIPE, once: a write to a pipe or socket
// whose reader has gone then fails with EPIPE instead of ending the test.
// Starting a program does it, and so does everything of the harness that
// writes to a socket.
void ignoreSigpipeInTestProcess();

// Shows a result in assertion messages.
std::ostream& operator<<(std::ostream& os, const RunResult& result);

// `bytes` in double quotes, with control and non-ASCII bytes escaped.
std::string printable(std::string_view bytes);

// Runs `path` with `args` (argv[0] is `path`) and waits for it, reading its
// output pipes and feeding its input with poll, so large output cannot
// deadlock. Failures of the harness itself throw std::runtime_error.
RunResult runProgram(const std::string& path, const std::vector<std::string>& args, const RunOptions& options = {});

// Runs the built divuroz binary (DIVUROZ_BINARY) with `args`.
RunResult runTool(const std::vector<std::string>& args, const RunOptions& options = {});

// A program started as runProgram starts it, but not waited for, so that a
// test can act while it runs; finish() then does the rest of runProgram's
// work. The destructor kills and reaps a program that finish() has not.
class RunningProgram {
public:
    RunningProgram(const std::string& path, const std::vector<std::string>& args, const RunOptions& options = {});
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t pid() const { return pid_; }
    // True while the program has not ended (it is not reaped here).
    bool running() const;
    // Feeds the input and reads the output until both output pipes are at
    // their end, then reaps the program; kills it once options.timeout has
    // passed since the start (result.timedOut). Call it once.
    RunResult finish();

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::string input_;
    std::chrono::steady_clock::time_point deadline_;
    std::size_t filler_ = 0;     // bytes put into a full standard error
    std::size_t outFiller_ = 0;  // and into a full standard output
    Fd in_;
    Fd out_;
    Fd err_;
};

// The built divuroz binary (DIVUROZ_BINARY) started with `args`.
class RunningTool : public RunningProgram {
public:
    explicit RunningTool(const std::vector<std::string>& args, const RunOptions& options = {});
};

// The standard streams of a program started by spawnProgram: each is a
// descriptor (still owned by the caller) to become that stream, or -1 to start
// it closed.
struct Stdio {
    int in = -1;
    int out = -1;
    int err = -1;
    bool ignoreSigpipe = false;
    std::size_t stackLimit = 0;  // bytes, 0 for the test process's own
    BeforeExec beforeExec{};
};

// Starts a program without waiting for it; returns its pid. Throws
// std::runtime_error when it cannot be started. The caller must stop it.
pid_t spawnProgram(const std::string& path, const std::vector<std::string>& args, const Stdio& stdio);

// True while the child `pid` has not ended (it is not reaped here).
bool isRunning(pid_t pid);

// Sends SIGTERM, then SIGKILL if the process has not ended within `grace`,
// and reaps it. Returns the wait status.
int stopProcess(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(5));

// The absolute path of `name` found on PATH (or in /usr/sbin, /usr/bin,
// /sbin, /bin), or "" when it is not installed.
std::string findExecutable(const std::string& name);

}  // namespace e2e
