// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The process's own set-up, done first thing in main.
#pragma once

#include "error.hpp"

namespace divuroz {

// Keeps whatever the process will hold from core dumps and from debuggers
// run by its own user: a core size limit of 0, soft and hard, and on Linux
// the process made undumpable (which also bars tracing by a process without
// the right to trace any process), on macOS PT_DENY_ATTACH. Done before
// anything else, so before any secret exists. Every call is made; the first
// that fails is the outcome, "prctl PR_SET_DUMPABLE: reason",
// "ptrace PT_DENY_ATTACH: reason" or "setrlimit RLIMIT_CORE: reason", and
// no command is to run then: each handles a secret.
Result<> forbidCoreDumpsAndTracing();

// Opens each standard stream that is closed at start on the null device, so
// that no file or socket a command opens can take its number; then makes
// writing to standard output or error after the reader has gone end the
// process by SIGPIPE, even if it was started with the signal ignored or
// blocked. (Sockets are written with flags that never raise it.)
void prepareStandardStreams();

}  // namespace divuroz
