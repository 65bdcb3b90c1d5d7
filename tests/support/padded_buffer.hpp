// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// A text in storage of its own with readable bytes after it, for the checks
// that read past the end of a text: what unit tests and fuzzers hand them in
// place of the reply reader's buffer. Header-only, like memory_source.hpp.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/padded_text.hpp"

namespace doubles {

class PaddedBuffer : divuroz::PaddedStorage {
public:
    // A copy of `text` followed by `padding` bytes of `filler`.
    explicit PaddedBuffer(std::string_view text, char filler = '\0', std::size_t padding = divuroz::textPadding)
        : bytes_(text.size() + padding, filler), size_(text.size()), padding_(padding) {
        text.copy(bytes_.data(), text.size());
    }

    divuroz::PaddedText text() const { return textIn(bytes_.data(), size_, padding_, bytes_.data(), size_); }

private:
    std::vector<char> bytes_;
    std::size_t size_;
    std::size_t padding_;
};

}  // namespace doubles
