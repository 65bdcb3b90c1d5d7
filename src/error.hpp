// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Failures travel as values. An Error carries the text the user will see and,
// when it rests on a system call, that call's errno, so that callers can test
// the condition (for instance "no such file") after context has been added.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace divuroz {

struct Error {
    std::string message;
    int code;  // errno behind this failure, 0 when there is none

    // A failure of the tool's own, with no system condition behind it.
    static Error plain(std::string message) { return Error(std::move(message), 0); }

    // A failed system call: "OPERATION NAME: reason", where reason is the
    // system's text for code ("open /var/run/wireguard: permission denied").
    // Callers read errno into `code` right after the failing call, before
    // building any text: allocating may change errno.
    static Error system(std::string_view operation, std::string_view name, int code);

private:
    // Every Error is made by one of the two above.
    Error(std::string text, int errorCode) : message(std::move(text)), code(errorCode) {}
};

// The outcome of an operation: a value (nothing for Result<>) or an Error.
// Discarding one is a compiler warning, so no failure goes unhandled.
template <class T = void>
class [[nodiscard]] Result : public std::expected<T, Error> {
public:
    using std::expected<T, Error>::expected;
};

inline std::unexpected<Error> fail(Error e) { return std::unexpected(std::move(e)); }

// The system's text for an errno value, with its first letter in lower case
// ("no such file or directory").
std::string systemReason(int code);

}  // namespace divuroz
