// SPDX-License-Identifier: MIT
// Hostile daemons and names: messages that carry control bytes from outside
// the tool still make one error line. nonblocking_streams_test.cpp has the
// hostile callers, key_in_memory_test.cpp the private key's copies.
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

}  // namespace
