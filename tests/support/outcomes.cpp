// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "outcomes.hpp"

#include <gtest/gtest.h>

#include <string>

#include "fixtures.hpp"

namespace e2e {
namespace {

// Neither a signal nor the harness's time limit ended the run.
void expectEndedByItself(const RunResult& result) {
    EXPECT_EQ(result.signal, 0) << result;
    EXPECT_FALSE(result.timedOut) << result;
}

}  // namespace

void expectSilentSuccess(const RunResult& result) {
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, "") << result;
    EXPECT_EQ(result.err, "") << result;
    expectEndedByItself(result);
}

void expectFailure(const RunResult& result, std::string_view message) {
    EXPECT_EQ(result.err, fixtures::errorLine(message)) << result;
    EXPECT_EQ(result.out, "") << result;
    EXPECT_EQ(result.status, 1) << result;
    expectEndedByItself(result);
}

void expectOutcome(const RunResult& result, std::string_view message) {
    if (message.empty()) {
        expectSilentSuccess(result);
    } else {
        expectFailure(result, message);
    }
}

void expectFailureBeginning(const RunResult& result, std::string_view start) {
    const std::string opening = fixtures::errorPrefix + std::string(start);
    EXPECT_TRUE(result.err.starts_with(opening)) << result;
    // The one extra byte is the closing newline, so the message needs at least one more byte after
    // `start`.
    EXPECT_GT(result.err.size(), opening.size() + 1) << result;
    // The first newline must also be the last byte, which rules out a second line.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result;
    EXPECT_EQ(result.out, "") << result;
    EXPECT_EQ(result.status, 1) << result;
    expectEndedByItself(result);
}

}  // namespace e2e
