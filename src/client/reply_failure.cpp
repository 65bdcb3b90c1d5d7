// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "client/reply_failure.hpp"

#include "message_text.hpp"

namespace divuroz {

Error replyFailure(std::string_view answer) { return Error::plain(concat("read: uapi: ", answer)); }

}  // namespace divuroz
