// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "platform/contract.hpp"

#include "platform/fatal.hpp"

namespace divuroz {

void expectationBroken(const char* condition, const char* file, int line) {
    const DecimalText number(line > 0 ? static_cast<unsigned long>(line) : 0);
    abortWithLine({"broken expectation: ", condition, " (", file, ":", number.view(), ")"});
}

}  // namespace divuroz
