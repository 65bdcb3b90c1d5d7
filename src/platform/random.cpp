// SPDX-License-Identifier: MIT
#include "platform/random.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

// arc4random_buf is macOS's source; glibc 2.36 has it too, and a Linux build
// with DIVUROZ_MACOS_CHOICES takes it so that its tests run macOS's branch.
#if defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(DIVUROZ_MACOS_CHOICES)
#define DIVUROZ_ARC4RANDOM 1
#elif defined(__linux__)
#include <sys/random.h>
#endif

namespace divuroz {

Result<> fillRandom(void* buffer, std::size_t size) {
#if defined(DIVUROZ_ARC4RANDOM)
    arc4random_buf(buffer, size);  // cannot fail
    return {};
#else
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (size > 0) {
        ssize_t got = ::getrandom(out, size, 0);
        if (got < 0) {
            const int code = errno;
            if (code == EINTR) continue;
            Error error = Error::system("reading random data failed", code);
            error.fatal = true;
            return fail(std::move(error));
        }
        out += got;
        size -= static_cast<std::size_t>(got);
    }
    return {};
#endif
}

}  // namespace divuroz
