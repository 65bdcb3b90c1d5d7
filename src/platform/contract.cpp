#include "platform/contract.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace divuroz {

void expectationBroken(const char* condition, const char* file, int line) {
    char message[512];
    const int size = std::snprintf(message, sizeof message, "divuroz: broken expectation: %s (%s:%d)\n", condition,
                                   file, line);
    if (size > 0) {
        // Nothing is left to report a failed write to.
        (void)!::write(STDERR_FILENO, message, static_cast<std::size_t>(size) < sizeof message ? size : sizeof message - 1);
    }
    std::abort();
}

}  // namespace divuroz
