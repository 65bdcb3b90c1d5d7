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

#include <memory>

namespace divuroz {

// A heap buffer for secrets, wiped before it is freed. It never grows, so no
// copy of its bytes is left behind in freed memory.
class SecretBuffer {
public:
    explicit SecretBuffer(std::size_t size) : data_(std::make_unique<char[]>(size)), size_(size) {}
    SecretBuffer(SecretBuffer&&) noexcept = default;
    SecretBuffer& operator=(SecretBuffer&&) = delete;
    ~SecretBuffer() { wipe(); }

    char* data() { return data_.get(); }
    const char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    void wipe() {
        if (data_) secureWipe(data_.get(), size_);
    }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_;
};

}  // namespace divuroz
