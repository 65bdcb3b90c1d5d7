// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// An allocation that fails ends the tool at once by SIGABRT, after one line
// on standard error and nothing on standard output.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "fixtures.hpp"
#include "linux/test_namespace.hpp"
#include "process.hpp"

using namespace e2e;
using namespace fixtures;

namespace {

class OutOfMemory : public NamespaceTest {};

// The failing allocator is preloaded; it refuses blocks of 4 KiB to 64 KiB.
// A key file name of 6,000 bytes that does not exist makes the message of
// the failed open one such block.
TEST_F(OutOfMemory, EndsTheProcessByAbortWithOneLine) {
#if !defined(DIVUROZ_OWN_RUNTIME)
    GTEST_SKIP() << "this build's tool takes operator new from the sanitizer's runtime, which does not allocate "
                    "through malloc";
#endif
    std::vector<std::string> args = {std::string("LD_PRELOAD=") + FAILING_MALLOC_LIBRARY, DIVUROZ_BINARY};
    for (auto& arg : setArgs({.keyPath = "/nonexistent/" + std::string(6000, 'k')})) args.push_back(arg);
    auto result = runProgram("/usr/bin/env", args);
    EXPECT_EQ(result.signal, SIGABRT) << result;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "divuroz: out of memory\n");
}

}  // namespace
