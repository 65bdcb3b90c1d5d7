// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Reading what the daemon says, for assertions: values of reply lines, and
// keys in the protocol's hexadecimal form. Written independently of the tool.
#pragma once

#include <string>
#include <vector>

namespace e2e {

// The values of every "key=value" line of a reply with this key, in order.
std::vector<std::string> replyValues(const std::string& reply, const std::string& key);

// The 32 bytes of a key given in its 44-character base64 text form; "" when
// the text is no key.
std::string keyTextToBytes(const std::string& text);

// The 44-character base64 text form of a key given as its 32 bytes; "" when
// they are not 32.
std::string keyBytesToText(const std::string& bytes);

// The lower-case hexadecimal form of a key given in its 44-character base64
// text form; "" when the text is no key.
std::string keyTextToHex(const std::string& text);

}  // namespace e2e
