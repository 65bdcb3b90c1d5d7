#include "platform/io.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace divuroz {

Error ioFailure(std::string_view operation, std::string_view name, int code) {
    std::string context(operation);
    context += ' ';
    context += name;
    return Error::system(context, code);
}

Result<std::size_t> readSome(int fd, void* buffer, std::size_t size, std::string_view name) {
    for (;;) {
        ssize_t got = ::read(fd, buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return fail(ioFailure("read", name, errno));
    }
}

Result<> writeAll(int fd, const void* data, std::size_t size, std::string_view name) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t put = ::write(fd, bytes, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            return fail(ioFailure("write", name, errno));
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return {};
}

}  // namespace divuroz
