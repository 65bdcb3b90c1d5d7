// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Hostile daemons and names: messages that carry control bytes from outside
// the tool still make one error line. nonblocking_streams_test.cpp has the
// hostile callers, waiting_points_test.cpp the private key's copies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "daemons.hpp"
#include "files.hpp"
#include "fixtures.hpp"
#include "linux/test_namespace.hpp"
#include "outcomes.hpp"
#include "process.hpp"

using namespace e2e;
using namespace fixtures;

namespace {

class ErrorLine : public NamespaceTest {};

// Bytes below 0x20 and 0x7F come out as \n, \r, \t or \xHH; UTF-8 and
// backslashes are written unchanged.
TEST_F(ErrorLine, ControlBytesFromOutsideTheToolAreEscaped) {
    TempDir dir;
    const std::string keyFile = dir.write("wg0.key", alice.privateText + "\n");
    auto setTo = [&](const std::string& endpoint) {
        return setArgs({.keyPath = keyFile, .endpoint = endpoint, .network = "0.0.0.0/0"});
    };
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::optional<std::string> setReply;  // a fake daemon on wg0 answers this to set
        std::optional<std::string> getReply;  // ... or this to get
        std::string deadSocket;               // a socket nobody listens on, if not empty
        std::string message;                  // as it must appear in the error line
    } cases[] = {
        {"a set reply with LF, CR, ESC, DEL and NUL", setTo("192.0.2.1:51820"),
         std::string("errno=1\nforged\r\x1b[2J\x7f") + '\0' + "z", std::nullopt, "",
         "read: uapi: errno=1\\nforged\\r\\x1b[2J\\x7f\\x00z"},
        {"show with an interface name holding a line feed, no live socket",
         {"show", "wg\n0"},
         std::nullopt,
         std::nullopt,
         "/run/wireguard/wg\n0.sock",
         "dial unix /var/run/wireguard/wg\\n0.sock: connect: connection refused"},
        {"a get reply whose endpoint holds ESC",
         {"show", "wg0"},
         std::nullopt,
         "public_key=" + bob.publicWire + "\nendpoint=\x1b[2J:1\n\n",
         "",
         "address \\x1b[2J:1: unexpected '[' in address"},
        {"a set endpoint argument with a tab", setTo("192.0.2.1\t51820"), std::nullopt, std::nullopt, "",
         "address 192.0.2.1\\t51820: missing port in address"},
        {"UTF-8 and a backslash stay as they are", setTo("gatew\xC3\xA4y\\"), std::nullopt, std::nullopt, "",
         "address gatew\xC3\xA4y\\: missing port in address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<FakeDaemon> daemon;
        if (c.setReply) daemon.emplace("/run/wireguard/wg0.sock", FakeDaemon::Script{.chunks = {*c.setReply}});
        if (c.getReply) daemon.emplace("/run/wireguard/wg0.sock", FakeDaemon::Script{.chunks = {*c.getReply}});
        if (!c.deadSocket.empty()) createDeadSocket(c.deadSocket);
        const RunResult result = runTool(c.args);
        expectFailure(result, c.message);
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
        if (!c.deadSocket.empty()) ::unlink(c.deadSocket.c_str());
    }
}

// The C1 controls (0x80-0x9F) are escaped too, byte by byte: a lone such
// byte, and both bytes of the UTF-8 of U+0080-U+009F, of which U+009B (CSI)
// starts a control sequence on terminals that honour them. Valid UTF-8 of
// every other character stays as it is; in bytes that are not valid UTF-8
// (an overlong form, a surrogate, a value above U+10FFFF), each byte is
// judged alone.
TEST_F(ErrorLine, C1ControlsAreEscapedAndOtherUtf8StaysAsItIs) {
    TempDir dir;
    const std::string keyFile = dir.write("wg0.key", alice.privateText + "\n");
    const struct {
        const char* what;
        std::string bytes;  // in the endpoint argument, which the message quotes
        std::string shown;  // how the message shows them
    } rows[] = {
        {"DEL", "\x7f", "\\x7f"},
        {"the first C1 byte alone", "\x80", "\\x80"},
        {"the last C1 byte alone", "\x9f", "\\x9f"},
        {"the byte after the C1 range alone", "\xa0", "\xa0"},
        {"U+0080", "\xc2\x80", "\\xc2\\x80"},
        {"U+009B, CSI, and what would follow it", "\xc2\x9b[2J", "\\xc2\\x9b[2J"},
        {"U+009F", "\xc2\x9f", "\\xc2\\x9f"},
        {"U+00A0", "\xc2\xa0", "\xc2\xa0"},
        {"the euro sign, with a C1 byte inside", "\xe2\x82\xac", "\xe2\x82\xac"},
        {"a lead byte alone", "\xc2", "\xc2"},
        {"U+0080 overlong in three bytes", "\xe0\x82\x80", "\xe0\\x82\\x80"},
        {"a surrogate", "\xed\xa0\x80", "\xed\xa0\\x80"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\xf4\\x90\\x80\\x80"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const RunResult result = runTool(
            setArgs({.keyPath = keyFile, .endpoint = "host" + row.bytes, .network = "0.0.0.0/0"}));
        expectFailure(result, "address host" + row.shown + ": missing port in address");
    }
}

}  // namespace
