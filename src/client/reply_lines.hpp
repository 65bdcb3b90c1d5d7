// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The framing of a daemon's reply: its bytes as lines, read as they arrive,
// holding at most 65,536 bytes at a time (one line of 65,535 bytes and its
// line feed). It knows nothing of keys and values: each line comes with where
// its first "=" is and whether it has exactly one. The grammar may vouch for
// a value of a fixed size, which spares the framing the scan of it, and says
// which lines held a secret, for the reader to wipe.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "error.hpp"
#include "platform/byte_source.hpp"
#include "platform/contract.hpp"
#include "platform/padded_text.hpp"
#include "platform/scan/scan.hpp"
#include "platform/secret.hpp"
#include "platform/secure.hpp"

namespace divuroz {

// One line of a reply, in place in the reader's buffer.
struct Line {
    PaddedText text;     // without its line feed and one carriage return before it
    std::size_t equals;  // where its first "=" is; npos when it has none
    bool oneEquals;      // it has exactly one "="
    bool valueVouched;   // its value is the one of a fixed size that the caller vouched for (PendingLines::next)
};

// The reply's limit: the reader holds at most this many of its bytes at a
// time, so a line may have at most 65,535 bytes before its line feed. Its
// buffer, which holds the daemon's private key, has one byte more, for the
// line feed put after a last line that has none.
inline constexpr std::size_t replyBytesHeld = 65536;
using ReplyBuffer = StaticSecretBuffer<replyBytesHeld + 1>;

class LineReader;

// The whole lines that a LineReader holds now, taken one at a time. Each
// ends with a line feed, and the buffer's padding follows the last one.
class PendingLines {
public:
    bool empty() const { return at_ == end_; }

    // Takes the next line, by one scan of its first 32 bytes for line feed
    // and "=": at once when its first "=" comes before its line feed and it
    // has no second one (the usual line), and by a full scan out of line
    // otherwise. A line whose scan finds one "=", among the first 16 bytes,
    // and no line feed may hold a value of `ValueSize` bytes: they are handed
    // to `vouch`, and where it passes them and a line feed follows, the line
    // ends there, without a scan of its value (valueVouched). `vouch` must
    // pass only values that hold neither "=" nor line feed.
    template <std::size_t ValueSize, class Vouch>
    Line next(Vouch&& vouch);

    // The same, for a caller that vouches for no value.
    Line next() {
        return next<0>([](PaddedText) { return false; });
    }

private:
    friend class LineReader;
    PendingLines(const ReplyBuffer& buffer, const char* at, const char* end) : buffer_(&buffer), at_(at), end_(end) {}
    Line nextByFullScan();
    PaddedText textAt(const char* at, std::size_t size) const { return buffer_->text(at, size); }
    // The 32 bytes at `at`, inside a pending line, for a scan: the line feed
    // that ends the line comes before the end of the data, and the buffer's
    // padding follows that.
    const char* scanAt(const char* at) const { return textAt(at, 0).reach(scanWidth); }

    const ReplyBuffer* buffer_;
    const char* at_;
    const char* end_;
};

class LineReader {
public:
    explicit LineReader(ByteSource& source) : source_(source) {}
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Drops the lines handed out before and makes the next whole lines
    // pending, reading as needed; false at the end of the data. Bytes left
    // when the data ends form a last line. A line that does not fit into
    // replyBytesHeld with its line feed fails; a read failure is returned
    // after the bytes pending before it have been handed out as a last line,
    // unless that line is empty (a lone carriage return): then the failure
    // comes at once, so that no empty line stands in for the end of a reply
    // that broke off.
    Result<bool> fill();

    // The pending lines.
    PendingLines lines() const { return {buffer_, buffer_.data() + start_, buffer_.data() + whole_}; }

    // Wipes the line that `lines` handed out last, which held a secret and
    // has been checked, the stack below the caller's frame, where the calls
    // that checked it may have left copies of it, and the registers that the
    // caller's own scan of it may have left them in. A line at the front
    // of the buffer may have been moved there from further back, as the
    // partial line of a read: whatever the reads since have not overwritten
    // back there is wiped too. Inline, so that the stack is wiped from just
    // below the frame of the loop that took the line.
    [[gnu::always_inline]] void wipeLine(const PendingLines& lines) {
        wipeLineBytes(lines);
        wipeStackBelow();
        clearPreservedRegisters();
    }

private:
    [[gnu::cold]] void wipeLineBytes(const PendingLines& lines);

    ByteSource& source_;
    std::size_t start_ = 0;  // the first byte of the pending lines
    std::size_t whole_ = 0;  // just past their last line feed
    std::size_t end_ = 0;    // the end of the data
    bool ended_ = false;
    std::optional<Error> readFailure_;
    ReplyBuffer buffer_;
};

template <std::size_t ValueSize, class Vouch>
inline Line PendingLines::next(Vouch&& vouch) {
    const char* const line = at_;
    const std::uint32_t marks = equalToEither32(scanAt(line), '\n', '=');
    const std::uint32_t rest = marks & (marks - 1);
    std::size_t first;
    std::size_t lineFeed;
    if (rest != 0) [[likely]] {  // two marks among the first 32 bytes, at least
        first = lowestBit(marks);
        lineFeed = lowestBit(rest);
    } else {  // lines of 32 bytes or more, unless the one mark is a line feed
        if (marks == 0) return nextByFullScan();
        first = lowestBit(marks);
        if (line[first] != '=') return nextByFullScan();
        if (first < blockSize) {
            // Once vouched for, the value's bytes hold neither "=" nor line
            // feed: the line has one "=" and ends at the line feed after
            // them. Any other such line is taken by the full scan.
            const std::size_t end = first + 1 + ValueSize;
            if (ValueSize > 0 && end < static_cast<std::size_t>(end_ - line) && line[end] == '\n' &&
                vouch(textAt(line + first + 1, ValueSize))) {
                at_ = line + end + 1;
                return {textAt(line, end), first, true, true};
            }
            return nextByFullScan();
        }
        const char* block = line;
        std::uint32_t later;
        do {
            block += scanWidth;
            later = equalToEither32(scanAt(block), '\n', '=');
        } while (later == 0);
        lineFeed = static_cast<std::size_t>(block - line) + lowestBit(later);
    }
    if (line[first] != '=' || line[lineFeed] != '\n') return nextByFullScan();
    at_ = line + lineFeed + 1;
    std::size_t size = lineFeed;
    // A branch rather than a selection: daemons end their lines with a line
    // feed alone. After the "=": lineFeed > 0.
    if (line[lineFeed - 1] == '\r') [[unlikely]] {
        --size;
    }
    return {textAt(line, size), first, true, false};
}

}  // namespace divuroz
