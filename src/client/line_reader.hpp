// Reads a daemon's reply one line at a time as it arrives, holding at most
// 65,536 bytes: one line of 65,535 bytes and its line feed.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "error.hpp"
#include "platform/byte_scan.hpp"

namespace divuroz {

// Where the reply's bytes come from: a socket, or memory in tests.
class ByteSource {
public:
    // One read of at most `size` bytes; 0 means the end of the data.
    virtual Result<std::size_t> read(char* buffer, std::size_t size) = 0;

protected:
    ~ByteSource() = default;
};

// One line of a reply.
struct Line {
    std::string_view text;  // without its line feed and one carriage return before it
    std::size_t equals;     // where its first "=" is; npos when it holds none
    bool oneEquals;         // it holds exactly one "="
};

class LineReader {
public:
    static constexpr std::size_t capacity = 65536;
    static constexpr std::size_t maxLineLength = capacity - 1;

    explicit LineReader(ByteSource& source) : source_(source) {}
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    ~LineReader();  // wipes the buffer: replies carry the private key

    // Drops the lines handed out before and makes the next whole lines
    // pending, reading as needed; false at the end of the data. Bytes left
    // when the data ends form a last line. A line longer than maxLineLength
    // fails; a read failure is returned after the bytes pending before it
    // have been handed out as a last line, unless that line is empty (a lone
    // carriage return): then the failure comes at once, so that no empty
    // line stands in for the end of a reply that broke off.
    Result<bool> fill();

    // The pending lines, each with its line feed, in place in the buffer;
    // takeLine() takes them one by one. From any of their bytes on,
    // blockReach bytes can be read, also past the end of the data: the
    // scans and the value checks read whole blocks.
    std::string_view lines() const { return {buffer_.data() + start_, whole_ - start_}; }

private:
    ByteSource& source_;
    std::size_t start_ = 0;  // the first byte of the pending lines
    std::size_t whole_ = 0;  // just past their last line feed
    std::size_t end_ = 0;    // the end of the data
    std::size_t highWater_ = 0;  // how much of the buffer has ever held data
    bool ended_ = false;
    std::optional<Error> readFailure_;
    // Room for the line feed put after a last line that has none, and for
    // one reach of blocks past it; every byte initialised, so that a scan
    // never reads indeterminate bytes.
    std::array<char, capacity + 1 + blockReach> buffer_{};
};

// Takes the line at `at`, the start of one of a LineReader's pending lines,
// and moves `at` past its line feed. The line is found by a scan of the 32
// bytes from `at` for line feeds and equals signs; longer lines take more.
// All of it is inline, the rare long lines too, so that `at` can stay in a
// register of the caller's loop.
inline Line takeLine(const char*& at) {
    const char* const line = at;
    ByteMasks masks = scanLineFeedsAndEquals(line);
    std::size_t size;
    std::size_t equals;
    bool oneEquals;
    if (masks.lineFeeds != 0) [[likely]] {
        // The equals signs before the first line feed: lineFeeds - 1 keeps
        // the bits below its lowest one, and line feeds are never equals signs.
        const std::uint32_t equalSigns = masks.equalSigns & (masks.lineFeeds - 1);
        size = static_cast<std::size_t>(std::countr_zero(masks.lineFeeds));
        equals = equalSigns != 0 ? static_cast<std::size_t>(std::countr_zero(equalSigns)) : std::string_view::npos;
        oneEquals = equalSigns != 0 && (equalSigns & (equalSigns - 1)) == 0;
    } else {
        const char* block = line;
        equals = std::string_view::npos;
        unsigned equalSigns = 0;  // how many; only whether it is one matters
        auto count = [&](std::uint32_t bits) {
            const std::size_t first = static_cast<std::size_t>(block - line) + std::countr_zero(bits);
            equals = equals == std::string_view::npos && bits != 0 ? first : equals;
            equalSigns += (bits != 0) + ((bits & (bits - 1)) != 0);
        };
        do {
            count(masks.equalSigns);
            block += scanWidth;
            masks = scanLineFeedsAndEquals(block);
        } while (masks.lineFeeds == 0);
        count(masks.equalSigns & (masks.lineFeeds - 1));
        size = static_cast<std::size_t>(block - line) + std::countr_zero(masks.lineFeeds);
        oneEquals = equalSigns == 1;
    }
    at = line + size + 1;
    const bool carriageReturn = size > 0 && line[size - 1] == '\r';
    return Line{{line, size - carriageReturn}, equals, oneEquals};
}

}  // namespace divuroz
