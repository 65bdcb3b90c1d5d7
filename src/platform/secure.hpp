// Wiping of secret bytes, done so that the compiler cannot drop it.
#pragma once

#include <cstddef>

namespace divuroz {

void secureWipe(void* data, std::size_t size);

}  // namespace divuroz

namespace divuroz {

// Wipes a buffer on every way out of the scope that declares it.
class WipeOnExit {
public:
    WipeOnExit(void* data, std::size_t size) : data_(data), size_(size) {}
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;
    ~WipeOnExit() { secureWipe(data_, size_); }

private:
    void* data_;
    std::size_t size_;
};

}  // namespace divuroz
