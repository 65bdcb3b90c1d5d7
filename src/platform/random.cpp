// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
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
#include <sys/types.h>

#include "error.hpp"
#include "platform/fatal.hpp"
#include "platform/secure.hpp"
#endif

namespace divuroz {

#if defined(DIVUROZ_ARC4RANDOM)

void fillRandom(void* buffer, std::size_t size) {
    arc4random_buf(buffer, size);  // cannot fail
}

#else

namespace {

// Ends the process from where the source failed, by the fatal path
// (platform/fatal.hpp): the bytes drawn so far are wiped first.
[[noreturn]] void randomSourceFailed(void* buffer, std::size_t size, int code) {
    secureWipe(buffer, size);
    exitWithLine(2, {"fatal: reading random data failed: ", systemReason(code)});
}

}  // namespace

void fillRandom(void* buffer, std::size_t size) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t left = size;
    while (left > 0) {
        const ssize_t got = ::getrandom(out, left, 0);
        if (got < 0) {
            const int code = errno;
            if (code == EINTR) continue;
            randomSourceFailed(buffer, size, code);
        }
        out += got;
        left -= static_cast<std::size_t>(got);
    }
}

#endif

}  // namespace divuroz
