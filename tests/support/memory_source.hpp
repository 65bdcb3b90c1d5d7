// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// A source of bytes held in memory, handed out in reads of the sizes that a
// test chooses, then the end of the data or a read failure: what unit
// tests, fuzzers and benchmarks read instead of a socket or a file. It notes
// what the reads asked for. Header-only, so that anything that links the
// tool's code can use it without the rest of the test support.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/byte_source.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DOUBLES_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(DOUBLES_ADDRESS_SANITIZER)
#define DOUBLES_ADDRESS_SANITIZER 1
#endif
#if defined(DOUBLES_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace doubles {

class MemorySource final : public divuroz::ByteSource {
public:
    // Reads `data`, which must outlive the source, in pieces of the given
    // sizes, used in turn and from the first again once all are used; a
    // piece of 0, or no pieces at all, hands out as much as a read asks for.
    // After the data the reads report its end, or `failure`.
    explicit MemorySource(std::string_view data, std::vector<std::size_t> pieces = {},
                          std::optional<divuroz::Error> failure = std::nullopt)
        : data_(data), pieces_(std::move(pieces)), failure_(std::move(failure)) {}

    // The texts one after the other, each handed out by reads of its own.
    static MemorySource ofPieces(const std::vector<std::string>& texts,
                                 std::optional<divuroz::Error> failure = std::nullopt) {
        std::string data;
        std::vector<std::size_t> sizes;
        for (const std::string& text : texts) {
            if (text.empty()) continue;
            data += text;
            sizes.push_back(text.size());
        }
        return MemorySource(Owned{}, std::move(data), std::move(sizes), std::move(failure));
    }

    MemorySource(const MemorySource&) = delete;
    MemorySource& operator=(const MemorySource&) = delete;

    // One read as the source saw it: where in the data it started, how many
    // bytes it asked for and how many it got.
    struct Read {
        std::size_t at = 0;
        std::size_t asked = 0;
        std::size_t got = 0;
    };

    divuroz::Result<std::size_t> read(char* buffer, std::size_t size) override {
        log_.push_back({offset_, size, 0});
#if defined(DOUBLES_ADDRESS_SANITIZER)
        if (size > 0 && __asan_region_is_poisoned(buffer, size) != nullptr) unaddressable_ = true;
#endif
        if (finished_) readAfterEnd_ = true;
        const std::size_t left = data_.size() - offset_;
        if (left == 0) {
            finished_ = true;
            if (failure_) return divuroz::fail(*failure_);
            return std::size_t{0};
        }
        if (!pieces_.empty() && pieceLeft_ == 0) {
            pieceLeft_ = pieces_[nextPiece_++ % pieces_.size()];
            if (pieceLeft_ == 0) pieceLeft_ = left;
        }
        std::size_t n = std::min(size, left);
        if (!pieces_.empty()) {
            n = std::min(n, pieceLeft_);
            pieceLeft_ -= n;
        }
        std::memcpy(buffer, data_.data() + offset_, n);
        offset_ += n;
        log_.back().got = n;
        return n;
    }

    // The reads, in order.
    const std::vector<Read>& reads() const { return log_; }
    // How many bytes of the data were handed out.
    std::size_t handedOut() const { return offset_; }
    // Whether a read came after the end of the data or the failure.
    bool readAfterEnd() const { return readAfterEnd_; }
    // Whether a read's buffer was not all addressable (known under
    // AddressSanitizer only).
    bool unaddressableBuffer() const { return unaddressable_; }

private:
    struct Owned {};
    MemorySource(Owned, std::string owned, std::vector<std::size_t> pieces, std::optional<divuroz::Error> failure)
        : owned_(std::move(owned)), data_(owned_), pieces_(std::move(pieces)), failure_(std::move(failure)) {}

    std::string owned_;
    std::string_view data_;
    std::vector<std::size_t> pieces_;
    std::optional<divuroz::Error> failure_;
    std::size_t offset_ = 0;
    std::size_t nextPiece_ = 0;
    std::size_t pieceLeft_ = 0;
    std::vector<Read> log_;
    bool finished_ = false;
    bool readAfterEnd_ = false;
    bool unaddressable_ = false;
};

}  // namespace doubles
