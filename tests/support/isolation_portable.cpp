// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Stands in for linux/isolation.cpp where there are no Linux namespaces.
#include "isolation.hpp"

namespace e2e {

void IsolatedWhenRootTest::SetUp() {}

}  // namespace e2e
