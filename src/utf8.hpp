// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Reading UTF-8 strictly, for the tool's own judgement of text: trimming white
// space (domain/text), and deciding what of a message reaches a terminal as it
// is (message_text.hpp).
#pragma once

#include <cstddef>
#include <string_view>

namespace divuroz {

// Decodes one UTF-8 sequence at the start of `text` into `out`. Returns its
// length, or 0 when the bytes there are not valid UTF-8: an overlong form, a
// surrogate, a value above U+10FFFF, a sequence cut short, or a byte that no
// character starts with.
std::size_t decodeUtf8(std::string_view text, char32_t& out);

}  // namespace divuroz
