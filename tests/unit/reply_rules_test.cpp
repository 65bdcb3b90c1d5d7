// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The grammar of the get reply, through both readers: the one that ships,
// with its quick checks, and the one with the exact rules alone, which must
// give every reply the same outcome, message and all.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "client/reply_lines.hpp"
#include "client/reply_reader.hpp"
#include "client/reply_rules.hpp"
#include "memory_source.hpp"

using namespace divuroz;
using doubles::MemorySource;

namespace {

const Error resetFailure = Error::system("read", "unix test", ECONNRESET);

std::string messageOf(const Result<>& result) { return result ? "ok" : result.error().message; }

// The outcome of the reply handed out in the given pieces, then the end of
// the data or a read failure; the two readers must agree on it.
std::string outcome(const std::vector<std::string>& pieces, bool failAtEnd = false) {
    const auto failure = failAtEnd ? std::optional<Error>(resetFailure) : std::nullopt;
    auto quick = MemorySource::ofPieces(pieces, failure);
    auto exact = MemorySource::ofPieces(pieces, failure);
    const std::string message = messageOf(parseGetReply(quick));
    EXPECT_EQ(messageOf(parseReply<ExactValues>(exact, systemResolver())), message)
        << "the exact reader differs on " << testing::PrintToString(pieces);
    return message;
}

std::string outcome(const std::string& reply) { return outcome(std::vector<std::string>{reply}); }

const std::string key(64, 'a');
const std::string upperKey(64, 'F');
const std::string peer = "public_key=" + key + "\n";

}  // namespace

TEST(GetReply, Outcomes) {
    struct Case {
        std::string reply, expected;
    } cases[] = {
        {"", "ok"},
        {"\n", "ok"},
        {"errno=0\n\n", "ok"},
        {"errno=0", "ok"},
        {"errno=+0\nerrno=-0\nerrno=00\n\n", "ok"},
        {"listen_port=51820\n\n", "ok"},
        {"errno=5\n\n", "read: uapi: errno=5"},
        {"errno=-1\n\n", "read: uapi: errno=-1"},
        {"errno=+7\n\n", "read: uapi: errno=7"},
        {"errno=x\n\n", "invalid integer \"x\": invalid syntax"},
        {"errno =5\n\n", "ok"},  // key "errno " is not recognised
        {"errno = 5\n\n", "ok"},
        {"=\n\n", "ok"},
        {"errno=0\r\n\r\n", "ok"},
        {"errno=0\r\r\n\n", "invalid integer \"0\\r\": invalid syntax"},
        {"errno=0\nno equals sign\n\n", "malformed reply line \"no equals sign\""},
        {"errno=0\na=b=c\n\n", "malformed reply line \"a=b=c\""},
        {"errno=5\nbad\n\n", "malformed reply line \"bad\""},  // malformed beats recorded
        {"listen_port=abc\nerrno=5\n\n", "invalid integer \"abc\": invalid syntax"},  // first wins
        {"errno=0\n\ngarbage after the end\n", "ok"},
        {"unknown_key=whatever\n\n", "ok"},
        // Integer range.
        {peer + "tx_bytes=9223372036854775807\n", "ok"},
        {peer + "tx_bytes=9223372036854775808\n", "invalid integer \"9223372036854775808\": value out of range"},
        {peer + "rx_bytes=-9223372036854775808\n", "ok"},
        {peer + "rx_bytes=-9223372036854775809\n", "invalid integer \"-9223372036854775809\": value out of range"},
        {peer + "rx_bytes=-5\n", "ok"},
        {"listen_port=99999\n", "ok"},
        {"fwmark=\n", "invalid integer \"\": invalid syntax"},
        {"fwmark=+\n", "invalid integer \"+\": invalid syntax"},
        {"fwmark= 1\n", "invalid integer \" 1\": invalid syntax"},
        {"fwmark=0x10\n", "invalid integer \"0x10\": invalid syntax"},
        // Keys in wire form.
        {"private_key=" + upperKey + "\n\n", "ok"},
        {"private_key=" + key.substr(0, 63) + "\n", "invalid key: odd length hex string"},
        {"private_key=" + key.substr(0, 62) + "\n", "invalid key: incorrect key size: 31"},
        {"private_key=\n", "invalid key: incorrect key size: 0"},
        {"public_key=zz\n", "invalid key: invalid byte: U+007A 'z'"},
        {peer + "preshared_key=" + key.substr(1) + "\n", "invalid key: odd length hex string"},
        // Levels: interface keys are ignored at peer level and the reverse.
        {peer + "private_key=bad\n", "ok"},
        {peer + "listen_port=bad\n", "ok"},
        {"endpoint=no-port\n", "ok"},
        {"allowed_ip=bad\n", "ok"},
        {"public_key=xy\nendpoint=no-port\n", "invalid key: invalid byte: U+0078 'x'"},
        {peer + "endpoint=no-port\n", "address no-port: missing port in address"},
        {peer + "endpoint=\n", "ok"},
        {peer + "endpoint=198.51.100.7:51820\nendpoint=[2001:db8::1]:1\n", "ok"},
        {peer + "allowed_ip=192.0.2.0/32\nallowed_ip=192.0.2.0/33\n", "invalid CIDR address: 192.0.2.0/33"},
        {peer + "allowed_ip=192.0.2.0\n", "invalid CIDR address: 192.0.2.0"},
        {peer + "allowed_ip=2001:db8::/128\n", "ok"},
        {peer + "last_handshake_time_sec=1\nlast_handshake_time_nsec=2\npersistent_keepalive_interval=25\n"
                "protocol_version=1\n",
         "ok"},
        {peer + "protocol_version=one\n", "invalid integer \"one\": invalid syntax"},
        // Rare forms that pass or fail by the exact rules all the same.
        {peer + "endpoint=[fe80::1%1]:51820\nendpoint=192.0.2.1:\nendpoint=:7\nendpoint=[::ffff:192.0.2.1]:7\n"
                "endpoint=192.0.2.1:+7\nendpoint=[192.0.2.1]:0007\n",
         "ok"},
        {peer + "endpoint=192.0.2.1:65536\n", "address 65536: invalid port"},
        {peer + "endpoint=[2001:db8::1]:-1\n", "address -1: invalid port"},
        {peer + "allowed_ip=::ffff:192.0.2.0/120\nallowed_ip=10.0.0.0/0008\nallowed_ip=2001:DB8::/32\n", "ok"},
        {peer + "allowed_ip=2001:db8::10000/128\n", "invalid CIDR address: 2001:db8::10000/128"},
        {peer + "allowed_ip=192.0.2.1/32 \n", "invalid CIDR address: 192.0.2.1/32 "},
        {peer + "tx_bytes=00000000000000000000000000000001\nrx_bytes=+5\nrx_bytes=-0\n", "ok"},
        {peer + "tx_bytes=1234567890123456789\n", "ok"},
        {peer + "tx_bytes=12345678901234567890\n", "invalid integer \"12345678901234567890\": value out of range"},
        {peer + "tx_bytes=1234567" + std::string(1, '\0') + "\n", "invalid integer \"1234567\\x00\": invalid syntax"},
        {"errno=0\r\nerrno=-00\r\n\r\n", "ok"},
        {"public_key=" + key + "\r\npreshared_key=" + upperKey + "\r\n\r\n", "ok"},
        {"public_key=" + key + "0\n", "invalid key: odd length hex string"},
        {"public_key=" + key.substr(0, 63) + "g\n", "invalid key: invalid byte: U+0067 'g'"},
        // Lines of 64 hex digits after the "=" are taken whole; every other rule still holds.
        {"public_key=" + key + "=\n", "malformed reply line \"public_key=" + key + "=\""},
        {"listen_port=" + std::string(64, '1') + "\n",
         "invalid integer \"" + std::string(64, '1') + "\": value out of range"},
        {"=" + key + "\n" + std::string(15, 'k') + "=" + key + "\n" + std::string(16, 'k') + "=" + key + "\n\n", "ok"},
        {peer + "private_key=" + key + "\nendpoint=" + key + "\n", "address " + key + ": missing port in address"},
        {"public_key=" + upperKey, "ok"},
        // Lines around the 32 bytes that one scan covers, with "=" on either side.
        {std::string(31, 'k') + "=\n" + std::string(32, 'k') + "=\n=" + std::string(31, 'v') + "\n" +
             std::string(40, 'k') + "=" + std::string(40, 'v') + "\n\n",
         "ok"},
        {std::string(30, 'k') + "=" + std::string(30, 'v') + "=\n",
         "malformed reply line \"" + std::string(30, 'k') + "=" + std::string(30, 'v') + "=\""},
        {"k=" + std::string(70, 'v') + "=v\n", "malformed reply line \"k=" + std::string(70, 'v') + "=v\""},
        {std::string(40, 'k') + "=" + std::string(40, 'v') + "=\n",
         "malformed reply line \"" + std::string(40, 'k') + "=" + std::string(40, 'v') + "=\""},
        {std::string(70, 'k') + "\r\n", "malformed reply line \"" + std::string(70, 'k') + "\""},
        {std::string(31, 'k') + "\r\n", "malformed reply line \"" + std::string(31, 'k') + "\""},
        // After a failure nothing is examined, not even an errno.
        {"listen_port=x\nerrno=5\nfwmark=y\n", "invalid integer \"x\": invalid syntax"},
        {peer + "endpoint=:no-such-service\n" + "tx_bytes=never-examined\n",
         "lookup udp/no-such-service: unknown port"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(c.reply), c.expected) << c.reply;
}

TEST(GetReply, MalformedLineNeverShowsSecrets) {
    const std::string secret = std::string(32, 'b') + "=" + std::string(31, 'c');
    for (std::string keyName : {"private_key", "preshared_key"}) {
        std::string message = outcome(keyName + "=" + secret + "\n");
        EXPECT_EQ(message, "malformed reply line \"" + keyName + "=(hidden)\"");
        EXPECT_EQ(message.find("bbbb"), std::string::npos);
    }
    // A line that lost its "=" still hides what follows the key's name.
    EXPECT_EQ(outcome("private_key" + key + "\n"), "malformed reply line \"private_key(hidden)\"");
    EXPECT_EQ(outcome("preshared_key" + key + "==\n"), "malformed reply line \"preshared_key(hidden)\"");
    EXPECT_EQ(outcome("a\x01\"\\\xff\n"), "malformed reply line \"a\\x01\\\"\\\\\\xff\"");
}

TEST(GetReply, LinesSplitAcrossReads) {
    // Every line broken at every byte still reads the same.
    const std::string reply = "private_key=" + key + "\r\n" + peer + "endpoint=198.51.100.7:51820\nerrno=5\n\n";
    std::vector<std::string> bytes;
    for (char c : reply) bytes.emplace_back(1, c);
    EXPECT_EQ(outcome(bytes), "read: uapi: errno=5");
    EXPECT_EQ(outcome({"errno=", "0\n", "\n"}), "ok");
    EXPECT_EQ(outcome({"errno=0\r", "\n\r", "\n"}), "ok");
}

TEST(GetReply, LineLengthLimit) {
    // All that the reader holds but the line feed.
    const std::string longest = "x=" + std::string(replyBytesHeld - 1 - 2, 'v');
    EXPECT_EQ(outcome(longest + "\n\n"), "ok");
    EXPECT_EQ(outcome(longest), "ok");  // as the last line of the data
    EXPECT_EQ(outcome(longest + "\r\n"), "reply line too long");  // the carriage return counts
    EXPECT_EQ(outcome(longest + "v\n"), "reply line too long");
    EXPECT_EQ(outcome(longest + "v"), "reply line too long");
    EXPECT_EQ(outcome({"listen_port=x\n", longest + "v\n"}), "reply line too long");
    // Many long lines pass: the buffer is reused, not grown.
    EXPECT_EQ(outcome({longest + "\n" + longest + "\n" + longest + "\n", longest + "\n\n"}), "ok");
}

TEST(GetReply, ReadFailureAfterPendingBytes) {
    EXPECT_EQ(outcome({"errno=0\n"}, true), "read unix test: connection reset by peer");
    // The pending bytes are still handled as a last line: malformed wins.
    EXPECT_EQ(outcome({"errno=0\nbroken"}, true), "malformed reply line \"broken\"");
    // A read failure takes precedence over a recorded failure.
    EXPECT_EQ(outcome({"listen_port=x\nerrno=5"}, true), "read unix test: connection reset by peer");
    EXPECT_EQ(outcome({"errno=0\n\n"}, true), "ok");  // the reply ended before the failure
    // A lone carriage return before the failure is an empty last line, not
    // the empty line that ends the reply: the failure still wins. At a clean
    // end of the data the same bytes end the reply as before.
    const struct {
        std::vector<std::string> pieces;
        std::string failed, ended;
    } lastLines[] = {
        {{"\r"}, "read unix test: connection reset by peer", "ok"},
        {{"errno=0\n\r"}, "read unix test: connection reset by peer", "ok"},
        {{"errno=0\n", "\r"}, "read unix test: connection reset by peer", "ok"},
        {{"listen_port=x\n\r"}, "read unix test: connection reset by peer", "invalid integer \"x\": invalid syntax"},
        {{"errno=5\n\r"}, "read unix test: connection reset by peer", "read: uapi: errno=5"},
        {{"errno=0\n\r\n"}, "ok", "ok"},  // a real empty line ends the reply first
        {{"errno=0\n\r\r"}, "malformed reply line \"\\r\"", "malformed reply line \"\\r\""},
    };
    for (const auto& row : lastLines) {
        EXPECT_EQ(outcome(row.pieces, true), row.failed) << testing::PrintToString(row.pieces);
        EXPECT_EQ(outcome(row.pieces, false), row.ended) << testing::PrintToString(row.pieces);
    }
}

TEST(GetReply, StopsReadingAtTheEmptyLine) {
    auto source = MemorySource::ofPieces({"errno=0\n\n", "never read\n"});
    EXPECT_TRUE(parseGetReply(source));
    EXPECT_EQ(source.reads().size(), 1u);
}
