// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "isolation.hpp"

#include <cstdlib>

namespace e2e {

bool inCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

void skipOrFail(const std::string& reason) {
    if (inCi()) {
        GTEST_FAIL() << reason << " (CI=true: this test must run)";
    }
    GTEST_SKIP() << reason;
}

}  // namespace e2e
