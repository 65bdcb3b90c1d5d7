// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The framing of a reply: lines as a byte loop would split them, with their
// first "=" and whether it is the only one, however the bytes arrive.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "client/reply_lines.hpp"
#include "memory_source.hpp"

using namespace divuroz;

namespace {

struct Framed {
    std::string text;
    std::size_t equals;
    bool oneEquals;
    friend bool operator==(const Framed&, const Framed&) = default;
};

// The lines of `data` as the reply's rules define them: up to each line
// feed, one carriage return before it removed, and the bytes after the last
// line feed as a last line.
std::vector<Framed> referenceLines(std::string_view data) {
    std::vector<Framed> lines;
    while (!data.empty()) {
        const std::size_t feed = data.find('\n');
        std::string text(data.substr(0, feed));
        data.remove_prefix(feed == std::string_view::npos ? data.size() : feed + 1);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        const std::size_t equals = text.find('=');
        const bool one = equals != std::string::npos && text.find('=', equals + 1) == std::string::npos;
        lines.push_back({text, equals, one});
    }
    return lines;
}

std::vector<Framed> framedLines(std::string_view data, std::vector<std::size_t> pieces) {
    doubles::MemorySource source(data, std::move(pieces));
    LineReader reader(source);
    std::vector<Framed> lines;
    for (;;) {
        auto more = reader.fill();
        EXPECT_TRUE(more) << more.error().message;
        if (!more || !*more) break;
        PendingLines pending = reader.lines();
        while (!pending.empty()) {
            const Line line = pending.next();
            lines.push_back({std::string(line.text.view()), line.equals, line.oneEquals});
        }
    }
    return lines;
}

}  // namespace

TEST(ReplyLines, SplitAsTheRulesSayInEveryShapeAndPiece) {
    // Lines around the 32 bytes of one scan, with line feeds, equals signs
    // and carriage returns in every place.
    std::mt19937 random(20261220);
    const char alphabet[] = {'=', '\n', '\r', 'k', 'v', '0', ':', '\x8a'};
    for (int round = 0; round < 3000; ++round) {
        std::string data;
        const std::size_t size = random() % 200;
        for (std::size_t i = 0; i < size; ++i) {
            // Mostly plain bytes, so that lines grow long.
            data += random() % 4 != 0 ? 'k' : alphabet[random() % sizeof alphabet];
        }
        const std::vector<std::size_t> pieces = {random() % 7, random() % 40, 0};
        EXPECT_EQ(framedLines(data, pieces), referenceLines(data)) << testing::PrintToString(data);
    }
}

TEST(ReplyLines, TakeALineOfAVouchedValueWithoutScanningIt) {
    // A line taken with a value vouched for is the line the framing takes
    // anyway, with exactly one "=" where it says; any other line is taken by
    // the framing itself, as if nothing had been vouched for.
    const std::string key = "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a";
    const struct {
        std::string pending;  // the pending lines
        bool vouched;         // the first is taken with its value vouched for
    } cases[] = {
        {"public_key=" + key + "\nendpoint=192.0.2.1:7\n", true},
        {"=" + key + "\n", true},                             // an empty key
        {std::string(15, 'k') + "=" + key + "\n", true},      // the "=" at the end of the first block
        {std::string(16, 'k') + "=" + key + "\n", false},     // ... and past it
        {"public_key=" + key + "\r\n", false},                // a carriage return: the framing's
        {"public_key=" + key + "=\n", false},                 // a second "="
        {"public_key=" + key + "0\n", false},                 // 65 digits
        {"public_key=" + key.substr(1) + "\n\n", false},      // 63 digits
        {"public_key=" + key.substr(0, 63) + "g\n", false},   // no digit: not vouched for
        {"k\n=" + key + "\n", false},                         // a line feed first
        {"errno=0\n" + std::string(100, 'x') + "\n", false},  // a short line
        {"public_key" + key + "\n", false},                   // no "="
    };
    // Vouches for 64 bytes that are all hexadecimal digits.
    auto hex = [](PaddedText value) {
        return value.view().find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
    };
    for (const auto& c : cases) {
        doubles::MemorySource source(c.pending);
        LineReader reader(source);
        ASSERT_TRUE(*reader.fill());
        PendingLines lines = reader.lines();
        const Line line = lines.next<64>(hex);
        EXPECT_EQ(line.valueVouched, c.vouched) << c.pending;
        const Framed expected = referenceLines(c.pending).front();
        EXPECT_EQ((Framed{std::string(line.text.view()), line.equals, line.oneEquals}), expected) << c.pending;
        // The next line starts where the reference's second one does.
        const std::vector<Framed> rest = referenceLines(c.pending);
        if (rest.size() > 1) {
            const Line second = lines.next();
            EXPECT_EQ((Framed{std::string(second.text.view()), second.equals, second.oneEquals}), rest[1]) << c.pending;
        }
    }
}

TEST(ReplyLines, LeaveTheirBufferWipedWhenTheReaderEnds) {
    // The buffer is static and holds the daemon's private key while a reply
    // is read; the next holder finds it zero again.
    const std::string reply = "private_key=" + std::string(64, 'a') + "\nlisten_port=51820\n\n";
    {
        doubles::MemorySource source(reply);
        LineReader reader(source);
        ASSERT_TRUE(*reader.fill());
        EXPECT_EQ(reader.lines().next().text.view(), "private_key=" + std::string(64, 'a'));
    }
    const ReplyBuffer next;
    EXPECT_EQ(std::string_view(next.data(), reply.size()), std::string(reply.size(), '\0'));
}

namespace {

// Two readers at once.
void readTwice() {
    doubles::MemorySource first(""), second("");
    LineReader reader(first);
    LineReader other(second);
}

}  // namespace

TEST(ReplyLinesDeathTest, StopWhenASecondReaderWouldShareTheBuffer) {
    EXPECT_DEATH(readTwice(), "broken expectation: one holder of a static secret buffer at a time");
}
