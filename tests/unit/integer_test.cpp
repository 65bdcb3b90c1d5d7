// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The integer rule of reply values.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "domain/integer.hpp"

using namespace divuroz;

// Covers both ends of the signed 64-bit range and the first value past each. Leading zeros do not
// count towards the size, and bad syntax is reported ahead of range: "99999999999999999999x" is
// too large as well, yet its message says "invalid syntax".
TEST(IntegerRule, ValuesAndFailures) {
    const struct {
        std::string_view text;
        std::string outcome;
    } cases[] = {
        {"9223372036854775807", "9223372036854775807"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"+0009223372036854775807", "9223372036854775807"},
        {"-0", "0"},
        {"9223372036854775808", "invalid integer \"9223372036854775808\": value out of range"},
        {"-9223372036854775809", "invalid integer \"-9223372036854775809\": value out of range"},
        {"18446744073709551616", "invalid integer \"18446744073709551616\": value out of range"},
        {"99999999999999999999x", "invalid integer \"99999999999999999999x\": invalid syntax"},
        {"+-1", "invalid integer \"+-1\": invalid syntax"},
        {"", "invalid integer \"\": invalid syntax"},
    };
    for (const auto& c : cases) {
        auto number = parseInteger(c.text);
        // One column serves both results: a parsed number is printed back in decimal, which drops
        // a plus sign, leading zeros and the sign of "-0".
        EXPECT_EQ(number ? std::to_string(*number) : number.error().message, c.outcome) << c.text;
    }
}
