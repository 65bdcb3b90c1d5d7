// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "platform/contract.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace divuroz {

namespace {

// Nothing is left to report a failed write to. The message is written in
// pieces with no formatting call, which would be one more symbol for every
// run of the tool to bind at start-up.
void say(const char* text, std::size_t size) { (void)!::write(STDERR_FILENO, text, size); }
void say(const char* text) { say(text, std::strlen(text)); }

}  // namespace

void expectationBroken(const char* condition, const char* file, int line) {
    char digits[12];
    char* at = digits + sizeof digits;
    unsigned value = line > 0 ? static_cast<unsigned>(line) : 0;
    do {
        *--at = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    say("divuroz: broken expectation: ");
    say(condition);
    say(" (");
    say(file);
    say(":");
    say(at, static_cast<std::size_t>(digits + sizeof digits - at));
    say(")\n");
    std::abort();
}

}  // namespace divuroz
