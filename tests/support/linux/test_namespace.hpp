// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// A private mount and network namespace for tests of the real binary, so
// that they never touch the machine's own /var/run/wireguard or network.
//
// Inside it: a fresh tmpfs on /run (/var/run links there) holding an empty
// /run/wireguard and the harness's own files (scratchDir), only `lo`, which
// is up, and its own /etc/hosts and /etc/resolv.conf (bind-mounted from the
// tmpfs). The resolv.conf names 127.0.0.1 only, where nothing listens, so
// DNS fails fast and locally.
//
// Namespaces belong to the thread that enters them; threads and processes
// started afterwards inherit them. Enter before starting any thread (the
// fixtures below do so in SetUp). CTest runs each test in a process of its
// own, so each test gets namespaces of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "isolation.hpp"

namespace e2e {

inline constexpr const char* scratchDir = "/run/divuroz-test";

// Enters the test namespace, once per process (later calls return the first
// outcome). Needs root. Returns "" on success, else what failed.
std::string enterTestNamespace();

// Rewrites the namespace's hosts file in place: the localhost lines, then
// `lines` (each ending in a line feed), e.g. "192.0.2.7 gateway.test\n".
void setHosts(const std::string& lines);

// For a fixture's SetUp: enters the test namespace, or skips the test when
// not root (fails it when inCi()).
void enterTestNamespaceOrSkip();

// Enters the test namespace in SetUp; skips when not root (fails when inCi()).
class NamespaceTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// As NamespaceTest, and also needs wireguard-go installed (RealDaemon).
class RealDaemonTest : public NamespaceTest {
protected:
    void SetUp() override;
};

}  // namespace e2e
