// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Where bytes are read from, one read at a time: a connection to a daemon, a
// file or standard input, or memory in tests.
#pragma once

#include <cstddef>

#include "error.hpp"

namespace divuroz {

class ByteSource {
public:
    // One read of at most `size` bytes (size > 0); 0 means the end of the
    // data. A failure carries the source's own message.
    virtual Result<std::size_t> read(char* buffer, std::size_t size) = 0;

protected:
    ~ByteSource() = default;
};

}  // namespace divuroz
