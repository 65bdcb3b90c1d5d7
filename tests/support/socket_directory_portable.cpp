// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Stands in for linux/socket_directory.cpp where there are no Linux
// namespaces (macOS): the tests use the machine's own /var/run/wireguard,
// on a disposable machine only.
#include <unistd.h>

#include "fixtures.hpp"
#include "isolation.hpp"
#include "socket_directory.hpp"

namespace e2e {

bool namesMayBeAnyBytes() { return false; }

void SocketDirectoryTest::SetUp() {
    if (!inCi()) {
        GTEST_SKIP() << "uses the machine's own " << fixtures::socketDir
                     << ", which a test may do only on a disposable machine: under CI=true, as root";
    }
    if (::geteuid() != 0) {
        skipOrFail(std::string("needs root for the machine's own ") + fixtures::socketDir);
        return;
    }
    claim_.emplace(fixtures::socketDir);
    ASSERT_EQ(claim_->refusal(), "") << "refusing to start";
}

void SocketDirectoryTest::TearDown() { claim_.reset(); }

}  // namespace e2e
