// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "platform/files.hpp"

#include <fcntl.h>

#include <cerrno>

#include "platform/io.hpp"
#include "platform/vector_registers.hpp"

namespace divuroz {

Result<File> File::openForReading(std::string_view path) {
    const std::string terminated(path);
    clearVectorRegisters();  // opening a FIFO waits for its writer
    UniqueFd fd(::open(terminated.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        const int code = errno;
        return fail(Error::system("open", path, code));
    }
    return File(std::move(fd), path);
}

Result<std::size_t> File::read(char* buffer, std::size_t size) { return readSome(fd_.get(), path_, buffer, size); }

}  // namespace divuroz
