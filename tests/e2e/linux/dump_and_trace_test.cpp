// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// A command that waits can be neither dumped nor traced by its own user: an
// ordinary user's process that started it, and so may trace it by every
// other rule, cannot attach to it; its /proc/PID/mem belongs to root, as
// the system has it for an undumpable process; and its core size limit is
// 0, whatever it was started with.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fd.hpp"
#include "linux/test_namespace.hpp"
#include "linux/waiting_process.hpp"
#include "process.hpp"

using namespace e2e;

namespace {

constexpr uid_t ordinaryUser = 65534;

// Reads exactly one value from a pipe; false at its end.
template <class T>
bool readValue(int fd, T& value) {
    ssize_t got;
    do got = ::read(fd, &value, sizeof value);
    while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(sizeof value);
}

// The limit line of `resource` ("Max core file size") in /proc/PID/limits.
std::string limitLine(pid_t pid, const std::string& resource) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(limits, line)) {
        if (line.starts_with(resource)) return line;
    }
    return "";
}

// The soft and hard limit of a line of /proc/PID/limits.
std::string limitValues(const std::string& line, const std::string& resource) {
    std::istringstream fields(line.substr(resource.size()));
    std::string soft, hard;
    fields >> soft >> hard;
    return soft + " " + hard;
}

class DumpAndTrace : public NamespaceTest {};

TEST_F(DumpAndTrace, AWaitingCommandCannotBeDumpedOrTracedByItsOwnUser) {
    // A copy that the ordinary user may surely execute.
    const std::string binary = std::string(scratchDir) + "/divuroz";
    std::filesystem::copy_file(DIVUROZ_BINARY, binary, std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(::chmod(binary.c_str(), 0755), 0) << std::strerror(errno);

    // pubkey waits for its key on a pipe that nobody writes.
    auto input = openPipe();
    auto report = openPipe();  // the starter to the test: the tool's pid, then how the attach went
    auto go = openPipe();      // the test to the starter: attach now
    ASSERT_TRUE(input && report && go);
    Fd null = openNullDevice();
    ASSERT_TRUE(null);
    char name[] = "divuroz";
    char command[] = "pubkey";
    char* const argv[] = {name, command, nullptr};

    // The starter: a process of the ordinary user that starts the tool, so
    // that the tool is its child, and then tries to attach to it. Only calls
    // that are safe after fork.
    const pid_t starter = ::fork();
    ASSERT_GE(starter, 0) << std::strerror(errno);
    if (starter == 0) {
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_CORE, &unlimited) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(ordinaryUser) != 0 ||
            ::setuid(ordinaryUser) != 0) {
            ::_exit(126);
        }
        const pid_t tool = ::fork();
        if (tool < 0) ::_exit(125);
        if (tool == 0) {
            ::dup2(input->read.get(), 0);
            ::dup2(null.get(), 1);
            ::dup2(null.get(), 2);
            ::execv(binary.c_str(), argv);
            ::_exit(127);
        }
        (void)!::write(report->write.get(), &tool, sizeof tool);
        char byte;
        if (::read(go->read.get(), &byte, 1) == 1) {
            int outcome = 0;
            if (::ptrace(PTRACE_ATTACH, tool, nullptr, nullptr) != 0) {
                outcome = errno;
            } else {
                int status;
                ::waitpid(tool, &status, 0);
                ::ptrace(PTRACE_DETACH, tool, nullptr, nullptr);
            }
            (void)!::write(report->write.get(), &outcome, sizeof outcome);
        }
        ::waitpid(tool, nullptr, 0);
        ::_exit(0);
    }
    report->write.reset();
    go->read.reset();
    // The tool is killed, and the starter reaped, on every way out.
    pid_t tool = -1;
    struct Reaper {
        const pid_t& tool;
        pid_t starter;
        ~Reaper() {
            if (tool > 0) ::kill(tool, SIGKILL);
            if (starter > 0) ::waitpid(starter, nullptr, 0);
        }
    } reaper{tool, starter};

    ASSERT_TRUE(readValue(report->read.get(), tool)) << "the tool was not started";
    ASSERT_TRUE(waitUntilBlockedIn(tool, SYS_read)) << "the tool is not waiting for its key";
    const std::string proc = "/proc/" + std::to_string(tool);
    // The premise: the tool runs as the ordinary user.
    std::ifstream status(proc + "/status");
    std::string line;
    while (std::getline(status, line) && !line.starts_with("Uid:")) {
    }
    EXPECT_EQ(line, "Uid:\t65534\t65534\t65534\t65534");

    struct stat entry {};
    ASSERT_EQ(::stat((proc + "/mem").c_str(), &entry), 0) << std::strerror(errno);
    EXPECT_EQ(entry.st_uid, 0u) << "the tool's " << proc << "/mem is its user's: it is dumpable";
    const std::string resource = "Max core file size";
    const std::string core = limitLine(tool, resource);
    EXPECT_EQ(limitValues(core, resource), "0 0") << core;

    ASSERT_EQ(::write(go->write.get(), "x", 1), 1);
    int outcome = -1;
    ASSERT_TRUE(readValue(report->read.get(), outcome));
    EXPECT_EQ(outcome, EPERM) << "attaching as the tool's own user: " << std::strerror(outcome);
}

}  // namespace
