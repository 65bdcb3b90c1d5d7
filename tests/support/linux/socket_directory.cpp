// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// On Linux each test has a private /var/run/wireguard: the test namespace's.
#include "socket_directory.hpp"

#include "linux/test_namespace.hpp"

namespace e2e {

bool namesMayBeAnyBytes() { return true; }

void SocketDirectoryTest::SetUp() { enterTestNamespaceOrSkip(); }

void SocketDirectoryTest::TearDown() {}

}  // namespace e2e
