// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The ends of the process that no caller can handle: an allocation that
// fails, a broken expectation (platform/contract.hpp, and a misuse of the C++
// library that it would report by throwing, platform/runtime.cpp) and a
// random source that fails (platform/random.cpp). Each writes one line on
// standard error, "divuroz: " and its text, and ends the process. That line
// is no error line (main.cpp's, for a command that failed): it names a fault
// of the tool or of the system under it, not of the command.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace divuroz {

// Writes "divuroz: ", the pieces and a line feed as one line, in one write
// where the descriptor takes it whole, then aborts (SIGABRT). It allocates
// nothing, so an allocation that fails can call it; a line longer than
// 1 KiB loses its end, never its line feed. A failed write changes nothing.
[[noreturn]] void abortWithLine(std::initializer_list<std::string_view> pieces) noexcept;

// The same line, then the process ends with `status` at once, running no
// exit handlers.
[[noreturn]] void exitWithLine(int status, std::initializer_list<std::string_view> pieces) noexcept;

// The decimal digits of a number, for a fatal line: it has no formatting
// call to lean on.
class DecimalText {
public:
    explicit DecimalText(unsigned long value) noexcept;
    [[nodiscard]] std::string_view view() const noexcept { return {first_, digits_ + sizeof digits_}; }

private:
    char digits_[20]{};
    const char* first_;
};

}  // namespace divuroz
