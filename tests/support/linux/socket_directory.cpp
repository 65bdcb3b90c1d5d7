// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// On Linux each test has a private /var/run/wireguard: the test namespace's.
#include "socket_directory.hpp"

#include <unistd.h>

#include "linux/test_namespace.hpp"

namespace e2e {

bool namesMayBeAnyBytes() { return true; }

void SocketDirectoryTest::SetUp() {
    if (::geteuid() != 0) {
        skipOrFail("needs root for a private mount and network namespace");
        return;
    }
    const std::string error = enterTestNamespace();
    ASSERT_EQ(error, "") << "cannot enter the test namespace";
}

void SocketDirectoryTest::TearDown() {}

}  // namespace e2e
