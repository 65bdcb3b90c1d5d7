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

TEST(ReplyLines, AheadIsThePendingLinesAndAStageAboveMayStepPastThem) {
    doubles::MemorySource source("first=1\nsecond=2\nthird=3\npartial");
    LineReader reader(source);
    ASSERT_TRUE(*reader.fill());
    PendingLines lines = reader.lines();
    EXPECT_EQ(lines.ahead().view(), "first=1\nsecond=2\nthird=3\n");
    lines.stepPast(std::string_view("first=1\nsecond=2\n").size());
    EXPECT_EQ(lines.ahead().view(), "third=3\n");
    EXPECT_EQ(lines.next().text.view(), "third=3");
    EXPECT_TRUE(lines.empty());
    // The partial line comes once the data has ended, as a last line.
    ASSERT_TRUE(*reader.fill());
    lines = reader.lines();
    EXPECT_EQ(lines.next().text.view(), "partial");
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(*reader.fill());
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
