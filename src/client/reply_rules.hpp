// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The reader of a daemon's get reply. Its grammar, its quick path and its
// loop over the lines are in the private header client/reply_reader.hpp.
#pragma once

#include "error.hpp"
#include "platform/byte_source.hpp"
#include "platform/resolve.hpp"

namespace divuroz {

// Reads the reply up to its first empty line or the end of the data. Every
// line is a key and a value joined by its only "="; the values of the keys
// known at the current level (interface, or peer from the first
// "public_key" on) are checked, and the first failure is kept while the
// rest of the reply is still read. A malformed or over-long line and a read
// failure end reading at once and take precedence. Endpoint names and
// services are looked up with the resolver. A line that holds a secret
// ("private_key", "preshared_key"), at either level, is wiped once read.
Result<> parseGetReply(ByteSource& source, const Resolver& resolver = systemResolver());

}  // namespace divuroz
