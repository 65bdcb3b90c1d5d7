// The get operation: ask the daemon for its configuration and validate the
// reply line by line as it arrives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "error.hpp"
#include "client/line_reader.hpp"

namespace divuroz {

// Reads the reply up to its first empty line or the end of the data. Every
// line is a key and a value joined by its only "="; the values of the keys
// known at the current level (interface, or peer from the first
// "public_key" on) are validated, and the first failure is kept while the
// rest of the reply is still read. A malformed or over-long line and a read
// failure end reading at once and take precedence.
Result<> parseGetReply(ByteSource& source);

// The integer rule of reply values: an optional "+" or "-", then one or more
// ASCII digits, with a value in the signed 64-bit range. Failures read
// "invalid integer "TEXT": invalid syntax" or "...: value out of range".
Result<std::int64_t> parseInteger(std::string_view text);

// One to 18 ASCII digits: a value that parseInteger accepts, whose range
// needs no test. False says nothing. It reads whole blocks past the text.
bool isPlainInteger(PaddedText padded);

// Connects to the socket, sends "get=1\n\n" and validates the reply. The
// connection is closed before it returns.
Result<> queryInterface(std::string_view socketPath);

// Renders bytes for an error text: printable ASCII as it is, everything else
// escaped, in double quotes.
std::string quoteBytes(std::string_view bytes);

}  // namespace divuroz
