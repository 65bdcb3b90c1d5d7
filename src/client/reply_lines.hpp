// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The framing of a daemon's reply: its bytes as lines, read as they arrive,
// holding at most 65,536 bytes at a time (one line of 65,535 bytes and its
// line feed). It knows nothing of keys and values: each line comes with where
// its first "=" is and whether it has exactly one, and the grammar says which
// lines held a secret, for the reader to wipe.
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

namespace divuroz {

// One line of a reply, in place in the reader's buffer.
struct Line {
    PaddedText text;     // without its line feed and one carriage return before it
    std::size_t equals;  // where its first "=" is; npos when it has none
    bool oneEquals;      // it has exactly one "="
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

    // Takes the next line: at once when its first "=" comes before its line
    // feed and it has no second one (the usual line), and by a full scan out
    // of line otherwise.
    Line next();

    // The bytes from the next line to the end of the last, with what is
    // readable after them: for a stage that recognises a whole line by
    // itself and then steps past it.
    PaddedText ahead() const;

    // Steps past `count` bytes of ahead(), the whole lines that such a stage
    // took (the last of them ending with its line feed).
    void stepPast(std::size_t count) {
        DIVUROZ_EXPECTS(count <= static_cast<std::size_t>(end_ - at_) && at_[count - 1] == '\n');
        at_ += count;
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

    // Wipes the line that `lines` handed out last, which holds a secret and
    // has been checked, and the stack and the vector registers that its
    // checks went through. A line at the front of the buffer may have been
    // moved there from further back, as the partial line of a read: whatever
    // the reads since have not overwritten back there is wiped too.
    [[gnu::cold]] void wipeSecretLine(const PendingLines& lines);

private:
    ByteSource& source_;
    std::size_t start_ = 0;  // the first byte of the pending lines
    std::size_t whole_ = 0;  // just past their last line feed
    std::size_t end_ = 0;    // the end of the data
    bool ended_ = false;
    std::optional<Error> readFailure_;
    ReplyBuffer buffer_;
};

inline PaddedText PendingLines::ahead() const { return textAt(at_, static_cast<std::size_t>(end_ - at_)); }

inline Line PendingLines::next() {
    const char* const line = at_;
    const std::uint32_t marks = equalToEither32(scanAt(line), '\n', '=');
    const auto first = static_cast<std::size_t>(std::countr_zero(marks));
    const std::uint32_t rest = marks & (marks - 1);
    std::size_t lineFeed;
    if (rest != 0) {  // two marks among the first 32 bytes, at least
        lineFeed = static_cast<std::size_t>(std::countr_zero(rest));
    } else {  // lines of 32 bytes or more, unless the one mark is a line feed
        if (marks == 0 || line[first] != '=') return nextByFullScan();
        const char* block = line;
        std::uint32_t later;
        do {
            block += scanWidth;
            later = equalToEither32(scanAt(block), '\n', '=');
        } while (later == 0);
        lineFeed = static_cast<std::size_t>(block - line) + std::countr_zero(later);
    }
    if (line[first] != '=' || line[lineFeed] != '\n') return nextByFullScan();
    at_ = line + lineFeed + 1;
    const bool carriageReturn = line[lineFeed - 1] == '\r';  // after the "=": lineFeed > 0
    return {textAt(line, lineFeed - carriageReturn), first, true};
}

}  // namespace divuroz
