// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// What a test of the real binary needs to be kept apart from the machine, on
// every system: skipping where a premise is missing (never in CI), and the
// fixture for tests that contact no socket. The namespaces that tests of
// sockets and networks run in are Linux's (linux/test_namespace.hpp).
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace e2e {

// True when the environment has CI=true: tests that need root, namespaces or
// wireguard-go must then run or fail, never skip.
bool inCi();

// Skips the current test with `reason`, or fails it when inCi(). Call it from
// SetUp or a test body and return right after.
void skipOrFail(const std::string& reason);

// For tests that contact no socket. On Linux it enters the test namespace
// when root (so that even a faulty tool cannot reach the machine's own socket
// directory); elsewhere, and when not root, the test runs in the machine's
// namespaces, without skipping.
class IsolatedWhenRootTest : public ::testing::Test {
protected:
    void SetUp() override;
};

}  // namespace e2e
