// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "error.hpp"

#include <cstring>

#include "message_text.hpp"

namespace divuroz {

std::string systemReason(int code) { return lowerFirstLetter(std::strerror(code)); }

Error Error::system(std::string_view operation, std::string_view name, int code) {
    return Error(concat(operation, " ", name, ": ", systemReason(code)), code);
}

}  // namespace divuroz
