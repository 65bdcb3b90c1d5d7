// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Files opened by path.
#pragma once

#include <string>
#include <string_view>

#include "error.hpp"
#include "platform/byte_source.hpp"
#include "platform/fd.hpp"

namespace divuroz {

// A file open for reading only, close-on-exec, closed when it goes away.
// Its read failures read "read PATH: reason".
class File final : public ByteSource {
public:
    // Failure: "open PATH: reason", with the errno.
    static Result<File> openForReading(std::string_view path);

    Result<std::size_t> read(char* buffer, std::size_t size) override;

private:
    File(UniqueFd fd, std::string_view path) : fd_(std::move(fd)), path_(path) {}

    UniqueFd fd_;
    std::string path_;
};

}  // namespace divuroz
