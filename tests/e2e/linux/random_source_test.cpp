// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// A failing random source ends genkey with status 2 and a fatal diagnostic,
// never with a key or the usual error line.
#include <gtest/gtest.h>

#include "process.hpp"

// The failing source is simulated by preloading a getrandom replacement.
TEST(RandomSource, FailureIsFatal) {
#if defined(DIVUROZ_MACOS_CHOICES)
    GTEST_SKIP() << "this build takes arc4random_buf, macOS's source, which cannot fail";
#endif
    // A sanitizer runtime insists on coming first; tell it the preload is fine.
    auto result = e2e::runProgram("/usr/bin/env",
                                  {"ASAN_OPTIONS=verify_asan_link_order=0",
                                   std::string("LD_PRELOAD=") + FAILING_RANDOM_LIBRARY, DIVUROZ_BINARY, "genkey"});
    EXPECT_EQ(result.status, 2) << result;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "divuroz: fatal: reading random data failed: input/output error\n");
}
