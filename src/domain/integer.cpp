// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "domain/integer.hpp"

#include "message_text.hpp"

namespace divuroz {

Result<std::int64_t> parseInteger(std::string_view text) {
    const char* digits = text.data();
    const char* const end = digits + text.size();
    bool negative = false;
    if (digits != end && (*digits == '+' || *digits == '-')) {
        negative = *digits == '-';
        ++digits;
    }
    auto failure = [&](std::string_view why) {
        return fail(Error::plain(concat("invalid integer ", quoteBytes(text), ": ", why)));
    };
    if (digits == end) return failure("invalid syntax");
    while (digits != end && *digits == '0') ++digits;  // leading zeros carry nothing
    // Up to 19 significant digits fit into 64 bits unsigned; past that the
    // value wraps, but is out of range anyway.
    std::uint64_t value = 0;
    for (const char* at = digits; at != end; ++at) {
        const unsigned digit = static_cast<unsigned char>(*at) - unsigned{'0'};
        if (digit > 9) return failure("invalid syntax");
        value = value * 10 + digit;
    }
    if (end - digits >= 19) {
        const std::uint64_t limit = (std::uint64_t{1} << 63) - (negative ? 0 : 1);
        if (end - digits > 19 || value > limit) return failure("value out of range");
    }
    return negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
}

}  // namespace divuroz
