// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Key material and other secrets live in these types only. Each wipes its
// bytes when it goes away and is never copied implicitly: moving copies the
// bytes and wipes the source at once, so no second copy is left behind. A
// secret that must be gone before the tool waits for something is given
// away (passed by value, moved) to the function that uses it last.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/contract.hpp"
#include "platform/padded_text.hpp"
#include "platform/secure.hpp"

namespace divuroz {

// A fixed number of secret bytes: a key, one of its text forms, or a buffer
// in which one is read or decoded.
template <std::size_t N>
class Secret {
public:
    Secret() = default;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    Secret(Secret&& other) noexcept : bytes_(other.bytes_) { other.wipe(); }
    Secret& operator=(Secret&& other) noexcept {
        if (this != &other) {
            bytes_ = other.bytes_;
            other.wipe();
        }
        return *this;
    }
    ~Secret() { wipe(); }

    // The one way to copy: explicit.
    Secret clone() const {
        Secret copy;
        copy.bytes_ = bytes_;
        return copy;
    }

    static constexpr std::size_t size() { return N; }
    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    char* chars() { return reinterpret_cast<char*>(bytes_.data()); }
    std::string_view view() const { return {reinterpret_cast<const char*>(bytes_.data()), N}; }
    std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
    std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }

    // In time independent of the bytes.
    bool isZero() const {
        std::uint8_t any = 0;
        for (auto b : bytes_) any |= b;
        return any == 0;
    }

private:
    void wipe() { secureWipe(bytes_.data(), N); }

    std::array<std::uint8_t, N> bytes_{};
};

// A heap buffer for a secret whose size is known only at run time (the set
// request). It never grows, so no copy of its bytes is left in freed memory.
class SecretBuffer {
public:
    explicit SecretBuffer(std::size_t size) : data_(std::make_unique<char[]>(size)), size_(size) {}
    SecretBuffer(SecretBuffer&& other) noexcept = default;
    SecretBuffer& operator=(SecretBuffer&&) = delete;
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;
    ~SecretBuffer() {
        if (data_) secureWipe(data_.get(), size_);
    }

    char* data() { return data_.get(); }
    const char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_;
};

// Secret bytes in one static buffer, lent to one holder at a time: Capacity
// bytes of data and textPadding readable bytes after them, all zero at the
// start. It takes no stack and no allocation, so it serves under any stack
// limit. The holder notes how far it has written and wipes up to there when
// it goes away, leaving the buffer zero for the next holder.
template <std::size_t Capacity>
class StaticSecretBuffer : PaddedStorage {
public:
    static constexpr std::size_t capacity = Capacity;

    StaticSecretBuffer() {
        // A second holder would overwrite the first one's data: that is a
        // fault in the code, stopped in every build.
        if (held_) expectationBroken("one holder of a static secret buffer at a time", __FILE__, __LINE__);
        held_ = true;
    }
    StaticSecretBuffer(const StaticSecretBuffer&) = delete;
    StaticSecretBuffer& operator=(const StaticSecretBuffer&) = delete;
    ~StaticSecretBuffer() {
        secureWipe(bytes_.data(), highWater_);
        held_ = false;
    }

    char* data() { return bytes_.data(); }
    const char* data() const { return bytes_.data(); }

    // Bytes up to `end` may hold secrets now.
    void wrote(std::size_t end) {
        DIVUROZ_EXPECTS(end <= Capacity);
        if (end > highWater_) highWater_ = end;
    }

    // The `size` data bytes at `at`, with the buffer's padding after them.
    PaddedText text(const char* at, std::size_t size) const {
        return textIn(bytes_.data(), Capacity, textPadding, at, size);
    }

private:
    static inline std::array<char, Capacity + textPadding> bytes_{};
    static inline bool held_ = false;
    std::size_t highWater_ = 0;
};

}  // namespace divuroz
