// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The portable part of the test harness: the process runner.
// linux/harness_linux_test.cpp tests the Linux part.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "fd.hpp"
#include "files.hpp"
#include "process.hpp"

using namespace e2e;

namespace {

TEST(HarnessProcess, RunProgramCapturesLargeOutputAndPassesOnlyStandardStreams) {
    const RunResult big = runProgram("/bin/sh",
                                     {"-c", "head -c 1000000 /dev/zero; head -c 700000 /dev/zero >&2; exit 3"});
    EXPECT_EQ(big.out.size(), 1000000u);
    EXPECT_EQ(big.err.size(), 700000u);
    EXPECT_EQ(big.status, 3);

    // The shell itself holds descriptor 3 for the listing.
    TempDir dir;
    Fd leaky(::open(dir.write("f", "").c_str(), O_RDONLY));  // not close-on-exec
    const RunResult fds = runProgram("/bin/sh", {"-c", "cd /dev/fd && echo *"}, {.input = std::string(200000, 'x')});
    EXPECT_EQ(fds.out, "0 1 2 3\n");

    const RunResult killed = runProgram("/bin/sh", {"-c", "kill -TERM $$"});
    EXPECT_EQ(killed.signal, SIGTERM);
    EXPECT_EQ(killed.status, -1);
}

}  // namespace
