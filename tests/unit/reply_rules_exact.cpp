// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The reader of a get reply with the exact rules alone, which the tests and
// the fuzzer of the reply compare with the reader that ships. It is built
// here, in a source of the tests that they and fuzz_get_reply link, and
// never in the tool: the CTest exact_reader_not_shipped checks that.
#include "client/reply_reader.hpp"

namespace divuroz {

template Result<> parseReply<ExactValues>(ByteSource& source, const Resolver& resolver);

}  // namespace divuroz
