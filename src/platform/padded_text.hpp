// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Texts that checks may read past. A check that classifies 16 bytes at once
// reads whole blocks, past the end of a short text too; the bytes it reads
// there must exist, though it never judges them. Only storage that keeps
// readable bytes after its data (a PaddedStorage) makes a PaddedText, and in
// checked builds it carries how many bytes may be read from its start.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/contract.hpp"

namespace divuroz {

// How many readable bytes padded storage keeps after its data: as far as any
// check reads past the end of a text.
inline constexpr std::size_t textPadding = 64;

// The eight readable bytes at p as a word, byte i of the text in bits 8i to
// 8i + 7 on any machine: how word-wide checks read a text.
inline std::uint64_t littleEndianWord(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big) w = std::byteswap(w);
    return w;
}

class PaddedText {
public:
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {data_, size_}; }
    char operator[](std::size_t i) const {
        DIVUROZ_EXPECTS(i < readable_);
        return data_[i];
    }

    // data(), for a check that is about to read `count` bytes from it. A
    // checked build stops the process when they are not all readable.
    const char* reach([[maybe_unused]] std::size_t count) const {
        DIVUROZ_EXPECTS(count <= readable_);
        return data_;
    }

    // The text from `offset` (at most size()) on; what follows it stays
    // readable.
    PaddedText from(std::size_t offset) const {
        DIVUROZ_EXPECTS(offset <= size_);
        return {data_ + offset, size_ - offset, readableFrom(offset)};
    }

    // The first `count` bytes (at most size()).
    PaddedText first(std::size_t count) const {
        DIVUROZ_EXPECTS(count <= size_);
        return {data_, count, readableFrom(0)};
    }

private:
    friend class PaddedStorage;
    PaddedText(const char* data, std::size_t size, [[maybe_unused]] std::size_t readable) : data_(data), size_(size) {
#if defined(DIVUROZ_CHECKED)
        readable_ = readable;
#endif
    }

    // NOLINTNEXTLINE(readability-convert-member-functions-to-static): it reads readable_ in checked builds
    std::size_t readableFrom([[maybe_unused]] std::size_t offset) const {
#if defined(DIVUROZ_CHECKED)
        return readable_ - offset;
#else
        return 0;
#endif
    }

    const char* data_;
    std::size_t size_;
    // How many bytes may be read from data_ on: the text's own and those
    // after it in its storage. Only checked builds keep the count, for their
    // checks; elsewhere a PaddedText costs what a string_view does.
#if defined(DIVUROZ_CHECKED)
    std::size_t readable_;
#endif
};

// The base of every owner of storage whose texts are padded: `capacity`
// bytes of data, then `padding` more that are readable and initialised.
class PaddedStorage {
protected:
    PaddedStorage() = default;
    ~PaddedStorage() = default;

    // The `size` bytes at `at`, inside the data of the storage at `begin`.
    static PaddedText textIn(const char* begin, std::size_t capacity, std::size_t padding, const char* at,
                             std::size_t size) {
        DIVUROZ_EXPECTS(at >= begin && size <= capacity && at - begin <= static_cast<std::ptrdiff_t>(capacity - size));
        return {at, size, static_cast<std::size_t>(begin + capacity + padding - at)};
    }
};

}  // namespace divuroz
