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

// Joins pieces of message text into one string, allocating once.
template <class... Pieces>
std::string concat(const Pieces&... pieces) {
    const std::string_view views[] = {std::string_view(pieces)...};
    std::size_t size = 0;
    for (auto view : views) size += view.size();
    std::string text;
    text.reserve(size);
    for (auto view : views) text += view;
    return text;
}

// The hexadecimal digits by value, in lower case: the escapes of message
// text, and the wire form of keys and the text of IPv6 addresses, write them.
inline constexpr char hexAlphabet[] = "0123456789abcdef";

// Appends a byte that message text shows escaped: "\t", "\r", "\n", or
// "\x" and two lower-case hexadecimal digits.
void appendEscapedByte(std::string& out, unsigned char byte);

// Bytes from outside the tool, shown in message text: printable ASCII as it
// is, a double quote and a backslash after a backslash, every other byte
// escaped as appendEscapedByte does, the whole in double quotes.
std::string quoteBytes(std::string_view bytes);

// The system's text for an errno value, with its first letter in lower case
// ("no such file or directory").
std::string systemReason(int code);

// A system message as part of a sentence: the first letter in lower case,
// unless the message opens with an acronym.
std::string lowerFirstLetter(std::string text);

}  // namespace divuroz
