// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "client/reply_lines.hpp"

#include <cstring>
#include <utility>

#include "platform/secure.hpp"

namespace divuroz {

Result<bool> LineReader::fill() {
    char* const buffer = buffer_.data();
    start_ = whole_;  // the lines handed out before
    for (;;) {
        if (ended_) {
            // Bytes left without a line feed form a last line: a line feed is
            // put after them, where there is always room for it. A lone
            // carriage return before a read failure would be an empty line,
            // which must not end the reply in the failure's place: it is
            // dropped.
            const std::size_t pending = end_ - start_;
            const bool loneReturn = pending == 1 && buffer[start_] == '\r';
            if (pending > 0 && !(loneReturn && readFailure_)) {
                buffer[end_++] = '\n';
                buffer_.wrote(end_);
                whole_ = end_;
                return true;
            }
            start_ = whole_ = end_;
            if (readFailure_) return fail(*std::exchange(readFailure_, std::nullopt));
            return false;
        }
        // Keep the partial line at the front and read more behind it.
        const std::size_t pending = end_ - start_;
        if (start_ > 0) {
            std::memmove(buffer, buffer + start_, pending);
            start_ = whole_ = 0;
            end_ = pending;
        }
        if (end_ == replyBytesHeld) return fail(Error::plain("reply line too long"));
        auto got = source_.read(buffer + end_, replyBytesHeld - end_);
        if (!got) {
            readFailure_ = std::move(got.error());
            ended_ = true;
            continue;
        }
        if (*got == 0) {
            ended_ = true;
            continue;
        }
        const std::size_t before = end_;
        end_ += *got;
        buffer_.wrote(end_);
        // The whole lines end at the last line feed; only the new bytes can
        // hold one, and it is usually among the last few.
        for (std::size_t i = end_; i > before; --i) {
            if (buffer[i - 1] == '\n') {
                whole_ = i;
                return true;
            }
        }
    }
}

void LineReader::wipeLineBytes(const PendingLines& lines) {
    char* const buffer = buffer_.data();
    // The line taken last ends just before the next one, and starts after
    // the line feed before it, or at the front.
    const auto end = static_cast<std::size_t>(lines.at_ - buffer) - 1;
    std::size_t start = end;
    for (;;) {
        if (start < scanWidth) {
            while (start > 0 && buffer[start - 1] != '\n') --start;
            break;
        }
        const std::uint32_t lineFeeds = equalTo32(buffer + start - scanWidth, '\n');
        if (lineFeeds != 0) {
            start -= static_cast<std::size_t>(std::countl_zero(lineFeeds));
            break;
        }
        start -= scanWidth;
    }
    secureWipe(buffer + start, end - start);
    if (start == 0 && end_ < replyBytesHeld) secureWipe(buffer + end_, replyBytesHeld - end_);
}

Line PendingLines::nextByFullScan() {
    const char* const line = at_;
    const char* block = line;
    std::size_t equals = std::string_view::npos;
    unsigned equalSigns = 0;  // how many; only whether it is one matters
    // Selections rather than branches: which scan holds the first "=" differs
    // from line to line.
    auto count = [&](std::uint32_t bits) {
        const std::size_t first = static_cast<std::size_t>(block - line) + std::countr_zero(bits);
        equals = equals == std::string_view::npos && bits != 0 ? first : equals;
        equalSigns += (bits != 0) + ((bits & (bits - 1)) != 0);
    };
    for (;;) {
        const char* const bytes = scanAt(block);
        const std::uint32_t lineFeeds = equalTo32(bytes, '\n');
        const std::uint32_t equalsAt = equalTo32(bytes, '=');
        if (lineFeeds != 0) {
            // Line feeds are never equals signs: lineFeeds - 1 keeps the bits
            // below the first.
            count(equalsAt & (lineFeeds - 1));
            const auto size = static_cast<std::size_t>(block - line) + std::countr_zero(lineFeeds);
            const bool carriageReturn = size > 0 && line[size - 1] == '\r';
            at_ = line + size + 1;
            return {textAt(line, size - carriageReturn), equals, equalSigns == 1, false};
        }
        count(equalsAt);
        block += scanWidth;
    }
}

}  // namespace divuroz
