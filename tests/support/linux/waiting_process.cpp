// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "linux/waiting_process.hpp"

#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "fd.hpp"

namespace e2e {

namespace {
using Clock = std::chrono::steady_clock;

[[noreturn]] void throwErrno(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }
}  // namespace

long blockedInSyscall(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    if (!(file >> number)) return -1;
    return number;
}

bool waitUntilBlockedIn(pid_t pid, long number, std::chrono::milliseconds wait) {
    return waitUntilBlockedIn(pid, std::vector<long>{number}, wait);
}

bool waitUntilBlockedIn(pid_t pid, const std::vector<long>& numbers, std::chrono::milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    auto blocked = [&] { return std::ranges::find(numbers, blockedInSyscall(pid)) != numbers.end(); };
    while (!blocked() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return blocked();
}

std::vector<Region> writableMemory(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    Fd mem(::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC));
    if (!maps || !mem) throw std::runtime_error("cannot read the memory of process " + std::to_string(pid));
    std::vector<Region> regions;
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms;
        fields >> range >> perms;
        if (perms.size() < 2 || perms[1] != 'w') continue;
        const auto dash = range.find('-');
        const unsigned long start = std::stoul(range.substr(0, dash), nullptr, 16);
        const unsigned long end = std::stoul(range.substr(dash + 1), nullptr, 16);
        if (end - start > (256ul << 20)) continue;
        std::string bytes(end - start, '\0');
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::pread(mem.get(), bytes.data() + got, bytes.size() - got,
                                      static_cast<off_t>(start + got));
            if (n <= 0) break;  // [vvar] and the like cannot be read
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        regions.push_back({line, std::move(bytes)});
    }
    return regions;
}

bool waitUntilInMemory(pid_t pid, const std::string& bytes, std::chrono::milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    for (;;) {
        for (const Region& region : writableMemory(pid)) {
            if (region.bytes.find(bytes) != std::string::npos) return true;
        }
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string vectorRegisters(pid_t pid) {
#if defined(__x86_64__)
    const int noteType = NT_X86_XSTATE;
#elif defined(__aarch64__)
    const int noteType = NT_PRFPREG;
#else
#error "no vector registers known for this architecture"
#endif
    if (::ptrace(PTRACE_SEIZE, pid, nullptr, PTRACE_O_EXITKILL) != 0) throwErrno("cannot trace the process");
    std::string failure;
    int status = 0;
    if (::ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) != 0) {
        failure = "cannot stop the process";
    } else {
        pid_t got;
        do got = ::waitpid(pid, &status, 0);
        while (got < 0 && errno == EINTR);
        if (got != pid || !WIFSTOPPED(status)) failure = "the process did not stop";
    }
    // Far more than the largest XSAVE area (about 2.7 KiB with AVX-512).
    std::string registers(16384, '\0');
    if (failure.empty()) {
        iovec area{registers.data(), registers.size()};
        if (::ptrace(PTRACE_GETREGSET, pid, reinterpret_cast<void*>(static_cast<long>(noteType)), &area) != 0) {
            failure = "cannot read the registers";
        } else {
            registers.resize(area.iov_len);
        }
    }
    const int error = errno;
    // A stop that PTRACE_INTERRUPT caused is left by detaching.
    if (WIFSTOPPED(status)) ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
    if (!failure.empty()) throw std::runtime_error(failure + ": " + std::strerror(error));
    return registers;
}

std::size_t findRunOf(const std::string& bytes, const std::string& secret, std::size_t run) {
    std::size_t first = std::string::npos;
    for (std::size_t i = 0; i + run <= secret.size(); ++i) {
        first = std::min(first, bytes.find(secret.substr(i, run)));
    }
    return first;
}

}  // namespace e2e
