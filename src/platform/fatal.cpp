// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "platform/fatal.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/io.hpp"
#include "platform/vector_registers.hpp"

namespace divuroz {

namespace {

// Joins the line in a buffer of its own and writes it through the I/O loop's
// rule of retrying, without its error values, which allocate.
void writeLine(std::initializer_list<std::string_view> pieces) noexcept {
    static constexpr std::string_view prefix = "divuroz: ";
    char line[1024];
    const std::size_t room = sizeof line - 1;  // the line feed always fits
    std::size_t size = 0;
    auto append = [&](std::string_view piece) {
        const std::size_t taken = piece.size() < room - size ? piece.size() : room - size;
        std::memcpy(line + size, piece.data(), taken);
        size += taken;
    };
    append(prefix);
    for (const std::string_view piece : pieces) append(piece);
    line[size++] = '\n';
    const char* at = line;
    clearVectorRegisters();  // the write may wait for the reader
    while (size > 0) {
        const ssize_t put = ::write(STDERR_FILENO, at, size);
        if (put < 0) {
            if (retryAfter(errno, STDERR_FILENO, true)) continue;
            return;  // nothing is left to report it to
        }
        at += put;
        size -= static_cast<std::size_t>(put);
    }
}

}  // namespace

void abortWithLine(std::initializer_list<std::string_view> pieces) noexcept {
    writeLine(pieces);
    std::abort();
}

void exitWithLine(int status, std::initializer_list<std::string_view> pieces) noexcept {
    writeLine(pieces);
    ::_exit(status);
}

DecimalText::DecimalText(unsigned long value) noexcept : first_(digits_ + sizeof digits_) {
    char* at = digits_ + sizeof digits_;
    do {
        *--at = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    first_ = at;
}

}  // namespace divuroz
