// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Building blocks of text that every floor uses: joining pieces, the
// hexadecimal digits, a system message inside a sentence, and the one home of
// the rules by which bytes from outside the tool (a daemon's answer, a name
// from the command line) are shown: quoted in a message (quoteBytes), and
// the whole of a message on a terminal (appendWithoutControls). The rules of
// text that values follow, such as trimming white space, are domain/text's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace divuroz {

// Joins pieces of text into one string, allocating once.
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

// The hexadecimal digits by value, in lower case: the escapes below, the wire
// form of keys and the text of IPv6 addresses write them.
inline constexpr char hexAlphabet[] = "0123456789abcdef";

// A system message as part of a sentence: the first letter in lower case,
// unless the message opens with an acronym.
std::string lowerFirstLetter(std::string text);

// Bytes from outside the tool, quoted inside a message ("malformed reply
// line \"...\""), so that they can be told apart from the message and read
// back exactly: printable ASCII as it is, a double quote and a backslash
// after a backslash, every other byte (every byte above 0x7e included)
// escaped as "\t", "\r", "\n", or "\x" and two lower-case hexadecimal digits,
// the whole in double quotes. The result is printable ASCII.
std::string quoteBytes(std::string_view bytes);

// Appends a message so that it stays one line and writes no control
// character to a terminal: each control is escaped as quoteBytes escapes a
// byte. The controls are the C0 bytes below 0x20 and 0x7f; and the C1
// controls, both as bytes 0x80-0x9f that are no part of valid UTF-8 and as
// the UTF-8 of U+0080-U+009F (c2 80 to c2 9f, both bytes escaped). Every
// other byte is appended as it is: the UTF-8 of every other character, so
// that names stay readable, and the bytes 0xa0-0xff that are no part of
// valid UTF-8.
//
// That holds for a terminal that reads UTF-8, which can meet a C1 control
// only as U+0080-U+009F, and for one that reads an 8-bit character set and
// does not act on C1 controls. It does not hold for an 8-bit terminal that
// acts on C1 controls: there a byte 0x80-0x9f inside valid UTF-8 passes,
// and U+00DB (c3 9b) reaches it as U+00C3 and CSI (0x9b).
void appendWithoutControls(std::string& out, std::string_view message);

}  // namespace divuroz
