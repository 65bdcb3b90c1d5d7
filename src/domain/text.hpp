// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Rules of text that more than one kind of value follows: a private key read
// from a stream, and a daemon's answer to the set request.
#pragma once

#include <string_view>

namespace divuroz {

// Trims ASCII white space and, inside valid UTF-8, the other characters with
// the Unicode White_Space property from both ends.
std::string_view trimSpace(std::string_view text);

}  // namespace divuroz
