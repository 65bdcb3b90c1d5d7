// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "linux/connect_trace.hpp"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "daemons.hpp"
#include "fd.hpp"

namespace e2e {

ConnectTrace::ConnectTrace(pid_t pid) : pid_(pid) {
    if (::ptrace(PTRACE_SEIZE, pid_, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
        failure_ = std::string("cannot trace the process: ") + std::strerror(errno);
        return;
    }
    attached_ = true;
    // PTRACE_SEIZE leaves the process running, so a stop is requested and awaited separately.
    if (::ptrace(PTRACE_INTERRUPT, pid_, nullptr, nullptr) != 0 || !nextStop()) {
        failure_ = std::string("cannot stop the process: ") + std::strerror(errno);
    }
}

ConnectTrace::~ConnectTrace() { detach(); }

bool ConnectTrace::nextStop() {
    siginfo_t info{};
    // WNOWAIT only peeks: an ended process stays for its parent to reap, while a stop is consumed
    // by the waitpid below.
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WSTOPPED | WNOWAIT) != 0) {
        if (errno != EINTR) return false;
    }
    if (info.si_code == CLD_EXITED || info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) {
        ended_ = true;
        return false;
    }
    return ::waitpid(pid_, &status_, 0) == pid_ && WIFSTOPPED(status_);
}

bool ConnectTrace::stopAt(Moment moment) {
    int signal = 0;
    while (attached_ && !ended_) {
        if (::ptrace(PTRACE_SYSCALL, pid_, nullptr, signal) != 0 || !nextStop()) break;
        signal = 0;
        // PTRACE_O_TRACESYSGOOD adds 0x80 to system call stops, which tells them from a real
        // SIGTRAP.
        if (WSTOPSIG(status_) != (SIGTRAP | 0x80)) {
            // Higher status bits mark a ptrace event stop, whose signal must not be delivered to
            // the process.
            if (status_ >> 16 == 0) signal = WSTOPSIG(status_);  // the process's own signal, passed on
            continue;
        }
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid_, sizeof info, &info) <= 0) break;
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
            // Remembered because the exit record holds the result but not the call's number.
            lastCall_ = info.entry.nr;
            if (moment == Moment::Entering && lastCall_ == SYS_connect) return true;
        } else if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
            if (moment == Moment::Connected && lastCall_ == SYS_connect && info.exit.rval == 0) return true;
        }
    }
    failure_ = ended_ ? "the process ended before it got there"
                      : "the process did not get there (wait status " + std::to_string(status_) + ")";
    return false;
}

void ConnectTrace::detach() {
    // Clearing attached_ first makes a second call harmless, such as the destructor's after an
    // explicit detach.
    if (std::exchange(attached_, false) && !ended_ && WIFSTOPPED(status_)) {
        ::ptrace(PTRACE_DETACH, pid_, nullptr, nullptr);
    }
}

StagedRun runWithConnectionClosedBeforeWrite(const std::string& socketPath, const std::vector<std::string>& args,
                                             const RunOptions& options) {
    // On Linux a backlog of 0 still queues one connection, which the next line takes up.
    const Listener listener(socketPath, 0);
    const Fd queued = connectUnix(socketPath);  // fills the backlog: the tool's connect waits
    if (!queued) throw std::runtime_error("connect " + socketPath + ": " + std::strerror(errno));
    RunningTool tool(args, options);
    ConnectTrace trace(tool.pid());
    if (!trace.attached()) return {{}, trace.failure()};
    const Fd served = listener.accept();  // room in the backlog: the tool's connect can succeed
    if (!trace.stopAt(ConnectTrace::Moment::Connected)) throw std::runtime_error(trace.failure());
    Fd connection = listener.accept();
    char byte;
    // EAGAIN proves the connection is open with nothing sent: a closed peer would give 0, and
    // waiting data 1. Peeking leaves the data unread.
    if (!connection || ::recv(connection.get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) != -1 || errno != EAGAIN) {
        throw std::runtime_error("the tool was not held before its first write");
    }
    connection.reset();  // closed by the daemon, with nothing to read
    trace.detach();
    return {tool.finish(), ""};
}

}  // namespace e2e
