// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "linux/real_daemon.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "daemons.hpp"
#include "fd.hpp"
#include "fixtures.hpp"
#include "linux/test_namespace.hpp"
#include "process.hpp"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void throwErrno(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

}  // namespace

RealDaemon::RealDaemon(std::string name, std::chrono::milliseconds startTimeout) : name_(std::move(name)) {
    const std::string program = findExecutable("wireguard-go");
    if (program.empty()) throw std::runtime_error("wireguard-go is not installed");
    Fd devNull = openNullDevice();
    Fd logFile(::open(logPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!devNull || !logFile) throwErrno("open " + logPath());
    // -f keeps the daemon in the foreground; otherwise it would carry on in another process and
    // pid_ would not be the one to stop.
    pid_ = spawnProgram(program, {"-f", name_}, {devNull.get(), logFile.get(), logFile.get()});

    const auto deadline = Clock::now() + startTimeout;
    while (!connectUnix(socketPath())) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // waitpid has already reaped the process, so its number must not be signalled again.
            pid_ = -1;
            throw std::runtime_error("wireguard-go " + name_ + " ended (wait status " + std::to_string(status) +
                                     ") before its socket accepted connections; its log:\n" + log());
        }
        if (Clock::now() >= deadline) {
            // The destructor does not run when a constructor throws, so the process has to be
            // stopped here.
            stopProcess(pid_);
            pid_ = -1;
            throw std::runtime_error("wireguard-go " + name_ + ": " + socketPath() +
                                     " accepted no connection in time; its log:\n" + log());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

RealDaemon::~RealDaemon() {
    if (pid_ > 0) stopProcess(pid_);
}

std::string RealDaemon::socketPath() const { return std::string(fixtures::socketDir) + "/" + name_ + ".sock"; }

std::string RealDaemon::logPath() const { return std::string(scratchDir) + "/wireguard-go-" + name_ + ".log"; }

// Reads the file afresh on each call; a log that cannot be opened gives an empty string.
std::string RealDaemon::log() const {
    std::ifstream file(logPath(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string RealDaemon::exchange(const std::string& request, std::chrono::milliseconds timeout) const {
    return exchangeOnSocket(socketPath(), request, timeout);
}

}  // namespace e2e
