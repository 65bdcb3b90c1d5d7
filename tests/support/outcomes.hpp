// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// How a run of the tool ended, checked the same way by every test: each
// check adds a test failure, showing the whole result, for every way the run
// differs from it. Messages are the texts after the error-line prefix.
#pragma once

#include <string_view>

#include "process.hpp"

namespace e2e {

// Status 0, nothing on either stream.
void expectSilentSuccess(const RunResult& result);

// Status 1, nothing on standard output, and exactly the error line of
// `message` on standard error.
void expectFailure(const RunResult& result, std::string_view message);

// For tables that mix both: expectSilentSuccess when `message` is empty,
// else expectFailure with it.
void expectOutcome(const RunResult& result, std::string_view message);

// Status 1, nothing on standard output, and one error line whose message
// begins with `start` and goes on after it (for texts that are the system's
// own past their opening).
void expectFailureBeginning(const RunResult& result, std::string_view start);

}  // namespace e2e
