// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The integer rule of the values in a daemon's reply.
#pragma once

#include <cstdint>
#include <string_view>

#include "error.hpp"

namespace divuroz {

// An optional "+" or "-", then one or more ASCII digits (leading zeros
// allowed), with a value in the signed 64-bit range. Failures read
// "invalid integer "TEXT": invalid syntax" or "...: value out of range".
Result<std::int64_t> parseInteger(std::string_view text);

}  // namespace divuroz
