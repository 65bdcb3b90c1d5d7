// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The descriptors of one run of the tool, audited from a system call trace
// that strace wrote (runUnderDescriptorTrace writes one):
//
// - every descriptor the run makes, its own and the C library's, is
//   close-on-exec from the start, or from the very next call;
// - none is still open when the error line is written, nor at exit;
// - the command's own resources (the key file, the socket directory, a
//   connection to a socket in it) are released in the reverse order of their
//   acquisition, the key file last;
// - a command that needs no descriptor makes none but the program loader's;
// - the trace shows one process, one thread, and its exit.
//
// The program loader's files and, in a sanitizer build, the sanitizer
// runtime's descriptors are allowed for.
#pragma once

#include <string>
#include <vector>

#include "process.hpp"

namespace e2e {

// Whether this build, the tool's included, runs under AddressSanitizer.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool sanitizerBuild = true;
#else
inline constexpr bool sanitizerBuild = false;
#endif
#else
inline constexpr bool sanitizerBuild = false;
#endif

// The command's own resources, as bits.
enum Resource : unsigned { KeyFile = 1, Directory = 2, Connection = 4 };

// The resources in `resources` by name, e.g. "key file, connection", or "nothing".
std::string resourceNames(unsigned resources);

struct Audit {
    std::vector<std::string> faults;  // each broken rule, with the trace line that shows it
    unsigned resources = 0;           // the command's own resources seen in the trace
    bool errorLineWritten = false;
    bool exited = false;
};

// Audits `trace`; `keyPath` is the key file of a set command ("" for other
// commands), and `needsNoDescriptor` says that the command needs none.
Audit auditDescriptors(const std::string& trace, const std::string& keyPath, bool needsNoDescriptor);

// Runs `program` with `args` under `strace` (its path), writing the trace
// that auditDescriptors reads to the file `log`, and returns the program's
// outcome (strace ends as the program did).
RunResult runUnderDescriptorTrace(const std::string& strace, const std::string& log, const std::string& program,
                                  const std::vector<std::string>& args, const RunOptions& options = {});

}  // namespace e2e
