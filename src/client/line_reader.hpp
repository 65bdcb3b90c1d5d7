// Reads a daemon's reply one line at a time as it arrives, holding at most
// 65,536 bytes: one line of 65,535 bytes and its line feed.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "domain/keys.hpp"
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
    // takeUsualLine() or else takeLine() takes them one by one. From any of
    // their bytes on, blockReach bytes can be read, also past the end of the
    // data: the scans and the value checks read whole blocks.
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

// A line and the position just past its line feed.
struct TakenLine {
    Line line;
    const char* next;
};

// Takes the line at `line`, the start of one of a LineReader's pending
// lines: a scan of its first 32 bytes for line feeds and equals signs, and
// of more for longer lines.
TakenLine takeLine(const char* line);

// How takeUsualLine() took a line.
enum class Taken : std::uint8_t {
    none,     // not a usual line: left for takeLine()
    usual,    // a usual line
    wireKey,  // a usual line whose value is a wire key: 64 hexadecimal digits
};

// Takes the usual line at `at`, with exactly one "=", and moves `at` past its
// line feed: Taken::usual or Taken::wireKey, with the line (without its line
// feed and one carriage return before it) in `text` and the position of its
// "=" in `equals`. The usual line is told from its first two line feeds or
// equals signs: an "=", then a line feed. For any other line, an empty one
// too, it returns Taken::none and leaves `at` for takeLine().
inline Taken takeUsualLine(const char*& at, std::string_view& text, std::size_t& equals) {
    const char* const line = at;
    const std::uint32_t marks = scanLineFeedsOrEquals(line);
    const auto first = static_cast<std::size_t>(std::countr_zero(marks));
    if (marks == 0 || line[first] != '=') return Taken::none;
    equals = first;
    const std::uint32_t rest = marks & (marks - 1);
    std::size_t lineFeed = std::countr_zero(rest);
    if (rest == 0) {  // lines of 32 bytes or more
        // A key line: its "=" within the first 16 bytes, then 64 hexadecimal
        // digits and the line feed. No digit is a line feed or "=", so the
        // digits need no scan of their own. With no line feed among the first
        // 32 bytes, 64 bytes can be read from the 32nd on, past the byte
        // after the digits.
        const char* const value = line + first + 1;
        if (first < blockSize && value[keyWireSize] == '\n' && isKeyWire(PaddedText{{value, keyWireSize}})) {
            at = value + keyWireSize + 1;
            text = {line, first + 1 + keyWireSize};
            return Taken::wireKey;
        }
        const char* block = line;
        std::uint32_t later;
        do {
            block += scanWidth;
            later = scanLineFeedsOrEquals(block);
        } while (later == 0);
        lineFeed = static_cast<std::size_t>(block - line) + std::countr_zero(later);
    }
    if (line[lineFeed] != '\n') return Taken::none;
    at = line + lineFeed + 1;
    const bool carriageReturn = line[lineFeed - 1] == '\r';  // after the "=": lineFeed > 0
    text = {line, lineFeed - carriageReturn};
    return Taken::usual;
}

}  // namespace divuroz
