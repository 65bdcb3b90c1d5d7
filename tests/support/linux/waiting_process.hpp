// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// What a process holds while it waits, for tests that look for secrets left
// behind: the system call it is blocked in, its writable memory read through
// /proc/PID/mem, and its vector registers read by ptrace. Reading memory and
// registers needs the right to trace the process (root has it).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace e2e {

// The number of the system call that the process is blocked in, or -1.
long blockedInSyscall(pid_t pid);

// Waits until the process is blocked in the system call `number`; false when
// it is not within `wait`.
bool waitUntilBlockedIn(pid_t pid, long number, std::chrono::milliseconds wait = std::chrono::seconds(10));
// The same for any one of `numbers`.
bool waitUntilBlockedIn(pid_t pid, const std::vector<long>& numbers,
                        std::chrono::milliseconds wait = std::chrono::seconds(10));

struct Region {
    std::string mapping;  // its line in /proc/PID/maps
    std::string bytes;
};

// Every writable mapping of the process, read whole, but none larger than
// 256 MiB (a sanitizer's shadow memory): the process's own data is never in
// one that large. Throws std::runtime_error when the memory cannot be read.
std::vector<Region> writableMemory(pid_t pid);

// Waits until `bytes` are in the writable memory of the process; false
// when they are not within `wait`.
bool waitUntilInMemory(pid_t pid, const std::string& bytes, std::chrono::milliseconds wait = std::chrono::seconds(10));

// The process's vector registers, as the system saves them for it and as a
// debugger or a core dump would see them: the XSAVE area (NT_X86_XSTATE:
// xmm, the upper halves of ymm, zmm, and the rest) on x86-64, the
// floating-point and NEON registers (NT_PRFPREG) on arm64. The process is
// stopped for the read (PTRACE_SEIZE, PTRACE_INTERRUPT) and let go after it;
// a system call it was blocked in goes on. Throws std::runtime_error when it
// cannot be traced or read.
std::string vectorRegisters(pid_t pid);

// Where the first run of `run` bytes of `secret` (any `run` of them in a
// row) begins in `bytes`, or std::string::npos when there is none.
std::size_t findRunOf(const std::string& bytes, const std::string& secret, std::size_t run);

}  // namespace e2e
