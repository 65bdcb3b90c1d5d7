// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "close_on_exec.hpp"
#include "fd.hpp"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Takes its text from errno, so nothing that may change errno should come between the failure and
// this call.
[[noreturn]] void throwErrno(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

FdPair makePipe() {
    auto pipe = openPipe();
    if (!pipe) throwErrno("pipe");
    return std::move(*pipe);
}

// One above the highest descriptor this process can hold, at most 65536.
int descriptorBound() {
    // Stands in for an unknown, unlimited or larger limit, so that the cast to int below cannot
    // overflow.
    constexpr rlim_t most = 65536;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > most) {
        return static_cast<int>(most);
    }
    return static_cast<int>(limit.rlim_cur);
}

// Puts the given descriptors on 0, 1 and 2, closing those given as -1.
// Runs in the forked child.
bool installStandardStreams(const Stdio& stdio) {
    // Lift the sources above 2 first, so that no dup2 below can clobber one.
    const int sources[3] = {stdio.in, stdio.out, stdio.err};
    // An entry left at -1 means that the stream is to be closed.
    int lifted[3] = {-1, -1, -1};
    for (int i = 0; i < 3; ++i) {
        // F_DUPFD_CLOEXEC picks a free descriptor from 3 up. These copies vanish at exec, while
        // the ones dup2 makes on 0, 1 and 2 lack the close-on-exec flag and stay.
        if (sources[i] >= 0 && (lifted[i] = ::fcntl(sources[i], F_DUPFD_CLOEXEC, 3)) < 0) return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (lifted[i] < 0) {
            ::close(i);
        } else if (::dup2(lifted[i], i) < 0) {
            return false;
        }
    }
    return true;
}

// The child's side of spawnProgram: only async-signal-safe calls from here on.
[[noreturn]] void execChild(const char* path, char* const* argv, const Stdio& stdio, int descriptorBound, int errorFd) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction action {};
    action.sa_handler = stdio.ignoreSigpipe ? SIG_IGN : SIG_DFL;
    ::sigaction(SIGPIPE, &action, nullptr);
    const rlimit stack{stdio.stackLimit, stdio.stackLimit};
    if (stdio.stackLimit != 0 && ::setrlimit(RLIMIT_STACK, &stack) != 0) {
        const int error = errno;
        (void)!::write(errorFd, &error, sizeof error);
        ::_exit(127);
    }
    if (installStandardStreams(stdio)) {
        markHighDescriptorsCloseOnExec(descriptorBound);
        if (stdio.beforeExec.call == nullptr || stdio.beforeExec.call(stdio.beforeExec.context)) ::execv(path, argv);
    }
    const int error = errno;
    (void)!::write(errorFd, &error, sizeof error);
    ::_exit(127);
}

// Exit code 3 gives status 3 and signal 0; death by SIGKILL gives status -1 and signal 9.
RunResult resultOf(int waitStatus) {
    RunResult result;
    if (WIFEXITED(waitStatus)) result.status = WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) result.signal = WTERMSIG(waitStatus);
    return result;
}

}  // namespace

void ignoreSigpipeInTestProcess() {
    // The initialiser of a local static runs once, even when several threads get here together.
    static const bool done = [] {
        ::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)done;
}

std::string printable(std::string_view bytes) {
    static const char hex[] = "0123456789abcdef";
    std::string text = "\"";
    // Unsigned, so that a byte from 0x80 up stays positive for the shift and the table index
    // below: 0xe9 becomes \xe9.
    for (unsigned char c : bytes) {
        if (c == '\n') {
            text += "\\n";
        } else if (c == '"' || c == '\\') {
            text += '\\';
            text += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            text += static_cast<char>(c);
        } else {
            text += "\\x";
            text += hex[c >> 4];
            text += hex[c & 15];
        }
    }
    return text + "\"";
}

std::ostream& operator<<(std::ostream& os, const RunResult& result) {
    os << "{status " << result.status << ", signal " << result.signal;
    if (result.timedOut) os << ", timed out";
    return os << ", stdout " << printable(result.out) << ", stderr " << printable(result.err) << "}";
}

pid_t spawnProgram(const std::string& path, const std::vector<std::string>& args, const Stdio& stdio) {
    ignoreSigpipeInTestProcess();
    std::vector<std::string> owned;
    owned.reserve(args.size() + 1);
    owned.push_back(path);
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers are taken only once `owned` is complete, because a reallocation would move the
    // strings and leave argv dangling.
    for (auto& arg : owned) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Reports a failed exec: the child writes its errno, a successful exec
    // closes the pipe empty.
    auto errorPipe = makePipe();
    const int bound = descriptorBound();
    const pid_t pid = ::fork();
    if (pid < 0) throwErrno("fork");
    if (pid == 0) execChild(path.c_str(), argv.data(), stdio, bound, errorPipe.write.get());
    // While the parent held a write end, the read below would never see the end of the pipe after
    // a successful exec.
    errorPipe.write.reset();

    int error = 0;
    ssize_t got;
    do got = ::read(errorPipe.read.get(), &error, sizeof error);
    while (got < 0 && errno == EINTR);
    // Zero bytes mean that the exec closed the pipe and the program runs. Otherwise the child has
    // only its exit left and is reaped here, as the caller never gets its pid.
    if (got > 0) {
        ::waitpid(pid, nullptr, 0);
        // Set after waitpid, which may change errno itself.
        errno = error;
        throwErrno("cannot start " + path);
    }
    return pid;
}

// waitpid has no timeout, so the grace period is polled in steps of 5 ms. Returns -1 when the pid
// cannot be waited for.
int stopProcess(pid_t pid, std::chrono::milliseconds grace) {
    int status = -1;
    ::kill(pid, SIGTERM);
    const auto deadline = Clock::now() + grace;
    while (true) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0 && errno != EINTR) return -1;
        // Tested after waitpid, so even a grace of 0 looks once before SIGKILL.
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

// Fills a pipe through its write end until it takes no more; returns how
// many bytes that took.
std::size_t fillPipe(int fd) {
    // Non-blocking mode is for the filling alone. It belongs to the open file description, which
    // the child will share; left on, the child's write would fail with EAGAIN instead of blocking.
    std::size_t filled = 0;
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    const std::string block(4096, '.');
    // Single bytes use up the room that is too small for a whole block.
    for (std::size_t size : {block.size(), std::size_t{1}}) {
        while (::write(fd, block.data(), size) > 0) filled += size;
    }
    ::fcntl(fd, F_SETFL, 0);
    return filled;
}

RunningProgram::RunningProgram(const std::string& path, const std::vector<std::string>& args, const RunOptions& options)
    : input_(options.input), deadline_(Clock::now() + options.timeout) {
    auto in = makePipe();
    auto out = makePipe();
    auto err = makePipe();
    if (options.stdoutReaderGone) out.read.reset();
    if (options.stderrFull) filler_ = fillPipe(err.write.get());
    if (options.stdoutFull) outFiller_ = fillPipe(out.write.get());

    Stdio stdio;
    stdio.ignoreSigpipe = options.ignoreSigpipe;
    stdio.stackLimit = options.stackLimit;
    stdio.beforeExec = options.beforeExec;
    if (!options.closeStdin) stdio.in = options.stdinFd >= 0 ? options.stdinFd : in.read.get();
    if (!options.closeStdout) stdio.out = out.write.get();
    if (!options.closeStderr) stdio.err = err.write.get();
    pid_ = spawnProgram(path, args, stdio);

    // Only the parent's ends stay open here.
    if (!options.closeStdin && options.stdinFd < 0 && !options.input.empty()) in_ = std::move(in.write);
    if (!options.closeStdout) out_ = std::move(out.read);
    if (!options.closeStderr) err_ = std::move(err.read);
    if (in_) ::fcntl(in_.get(), F_SETFL, O_NONBLOCK);
}

RunningProgram::~RunningProgram() {
    if (!reaped_) stopProcess(pid_, std::chrono::milliseconds(0));
}

bool isRunning(pid_t pid) {
    siginfo_t info{};
    // WNOWAIT leaves an ended child to be reaped later; si_pid stays 0 when nothing has ended.
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

bool RunningProgram::running() const { return !reaped_ && isRunning(pid_); }

RunResult RunningProgram::finish() {
    RunResult captured;
    std::size_t inputSent = 0;
    auto remainingMs = [&] {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
        return static_cast<int>(std::max<long long>(0, left.count()));
    };
    auto killOnTimeout = [&] {
        if (!captured.timedOut && Clock::now() >= deadline_) {
            ::kill(pid_, SIGKILL);
            captured.timedOut = true;
        }
    };

    while (in_ || out_ || err_) {
        pollfd fds[3];
        Fd* owners[3];
        std::string* sinks[3];
        nfds_t count = 0;
        auto add = [&](Fd& fd, short events, std::string* sink) {
            if (!fd) return;
            fds[count] = pollfd{fd.get(), events, 0};
            owners[count] = &fd;
            sinks[count++] = sink;
        };
        add(in_, POLLOUT, nullptr);
        add(out_, POLLIN, &captured.out);
        add(err_, POLLIN, &captured.err);
        const int ready = ::poll(fds, count, captured.timedOut ? -1 : remainingMs());
        if (ready < 0 && errno != EINTR) throwErrno("poll");
        if (ready == 0) killOnTimeout();
        for (nfds_t i = 0; ready > 0 && i < count; ++i) {
            if (fds[i].revents == 0) continue;
            if (sinks[i] == nullptr) {
                const ssize_t sent = ::write(fds[i].fd, input_.data() + inputSent, input_.size() - inputSent);
                if (sent > 0) inputSent += static_cast<std::size_t>(sent);
                // The child stopped reading (EPIPE) or took everything.
                if ((sent < 0 && errno != EAGAIN && errno != EINTR) || inputSent == input_.size()) owners[i]->reset();
                continue;
            }
            char buffer[65536];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) sinks[i]->append(buffer, static_cast<std::size_t>(got));
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) owners[i]->reset();
        }
    }

    int status = 0;
    while (true) {
        const pid_t done = ::waitpid(pid_, &status, captured.timedOut ? 0 : WNOHANG);
        if (done == pid_) {
            reaped_ = true;
            break;
        }
        if (done < 0 && errno != EINTR) throwErrno("waitpid");
        killOnTimeout();
        if (!captured.timedOut) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    RunResult result = resultOf(status);
    result.out = captured.out.size() >= outFiller_ ? captured.out.substr(outFiller_) : std::move(captured.out);
    result.err = captured.err.size() >= filler_ ? captured.err.substr(filler_) : std::move(captured.err);
    result.timedOut = captured.timedOut;
    return result;
}

RunningTool::RunningTool(const std::vector<std::string>& args, const RunOptions& options)
    : RunningProgram(DIVUROZ_BINARY, args, options) {}

RunResult runProgram(const std::string& path, const std::vector<std::string>& args, const RunOptions& options) {
    return RunningProgram(path, args, options).finish();
}

RunResult runTool(const std::vector<std::string>& args, const RunOptions& options) {
    return runProgram(DIVUROZ_BINARY, args, options);
}

std::string findExecutable(const std::string& name) {
    std::string dirs = "/usr/sbin:/usr/bin:/sbin:/bin";
    if (const char* path = std::getenv("PATH")) dirs = std::string(path) + ":" + dirs;
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        // Skips empty entries, as in "/a::/b", which would otherwise look for the name in the root
        // directory.
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return "";
}

}  // namespace e2e
