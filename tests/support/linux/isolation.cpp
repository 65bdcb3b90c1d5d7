// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "isolation.hpp"

#include <unistd.h>

#include "linux/test_namespace.hpp"

namespace e2e {

void IsolatedWhenRootTest::SetUp() {
    if (::geteuid() != 0) return;
    const std::string error = enterTestNamespace();
    ASSERT_EQ(error, "") << "cannot enter the test namespace";
}

}  // namespace e2e
