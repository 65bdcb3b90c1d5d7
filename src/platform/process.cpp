// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "platform/process.hpp"

#include <fcntl.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigset_t and sigprocmask are POSIX's, not <csignal>'s
#include <sys/resource.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/prctl.h>
#elif defined(__APPLE__)
#include <sys/types.h>
#if __has_include(<sys/ptrace.h>)
#include <sys/ptrace.h>
#else
// The macOS headers of the cross-build (Zig's) leave <sys/ptrace.h> out; the
// SDK's declares the same.
extern "C" int ptrace(int request, pid_t pid, caddr_t addr, int data);
#define PT_DENY_ATTACH 31
#endif
#endif

#include <cerrno>

namespace divuroz {

Result<> forbidCoreDumpsAndTracing() {
    Result<> outcome;
    auto failed = [&](const char* operation, const char* name) {
        const int code = errno;
        if (outcome) outcome = fail(Error::system(operation, name, code));
    };
#if defined(__linux__)
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) failed("prctl", "PR_SET_DUMPABLE");
#elif defined(__APPLE__)
    // A process that a debugger holds already is ended by the system here.
    if (::ptrace(PT_DENY_ATTACH, 0, nullptr, 0) != 0) failed("ptrace", "PT_DENY_ATTACH");
#endif
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_CORE, &none) != 0) failed("setrlimit", "RLIMIT_CORE");
    return outcome;
}

void prepareStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }

    // It fails only for a signal number that does not exist or cannot be caught.
    (void)::signal(SIGPIPE, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace divuroz
