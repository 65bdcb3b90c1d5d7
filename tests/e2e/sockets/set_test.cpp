// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The set command of the built binary, on every system (see
// support/socket_directory.hpp for where the socket directory is): the
// request it sends, how it judges the daemon's reply, and how far it reads
// the key file. What needs Linux (names from the hosts file, a system call
// stopped by a tracer, wireguard-go) is in linux/set_namespace_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "daemons.hpp"
#include "fd.hpp"
#include "fixtures.hpp"
#include "outcomes.hpp"
#include "process.hpp"
#include "socket_commands.hpp"

using namespace e2e;
using namespace fixtures;

namespace {

using Args = std::vector<std::string>;
using SetCommand = SetCommandTest;

TEST_F(SetCommand, SendsTheNineLineRequestAloneAndPrintsNothing) {
    const Exchange exchange = acceptedExchange(setArgs({.keyPath = aliceKeyFile()}));
    expectSilentSuccess(exchange.result);
    // The whole connection: no interface name, no further keys, nothing after the empty line.
    EXPECT_EQ(exchange.received, setRequest(bob.publicWire, "192.0.2.1:700", "10.1.2.0/24"));
}

TEST_F(SetCommand, SendsEndpointNetworkAndGatewayKeyInTheirWireTexts) {
    struct Case {
        std::string name;
        std::string gateway, endpoint, network;
        std::string gatewayHex, endpointLine, networkLine;
    };
    const std::vector<Case> cases = {
        {"IPv6 literal compressed", bob.publicText, "[fd00:0:0:0:0:0:0:1]:700", "fd00::1/64", bob.publicWire,
         "[fd00::1]:700", "fd00::/64"},
        {"IPv6 literal with a zone", bob.publicText, "[fe80::1%en0]:700", "::ffff:10.0.0.0/104", bob.publicWire,
         "[fe80::1%en0]:700", "10.0.0.0/8"},
        {"IPv4-mapped literal", bob.publicText, "[::ffff:192.0.2.1]:700", "10.1.2.3/24", bob.publicWire,
         "192.0.2.1:700", "10.1.2.0/24"},
        {"empty port", bob.publicText, "192.0.2.1:", "10.1.2.3/24", bob.publicWire, "192.0.2.1:0", "10.1.2.0/24"},
        {"empty host", bob.publicText, ":700", "10.1.2.3/24", bob.publicWire, ":700", "10.1.2.0/24"},
        {"empty endpoint", bob.publicText, "", "10.1.2.3/24", bob.publicWire, ":0", "10.1.2.0/24"},
        {"all-zero gateway key", zeroKeyText, "192.0.2.1:700", "10.1.2.3/24", std::string(64, '0'), "192.0.2.1:700",
         "10.1.2.0/24"},
        {"gateway key with a line feed", bob.publicText + "\n", "192.0.2.1:700", "10.1.2.3/24", bob.publicWire,
         "192.0.2.1:700", "10.1.2.0/24"},
    };
    const std::string keyPath = aliceKeyFile();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const Exchange exchange = acceptedExchange(
            setArgs({.keyPath = keyPath, .gateway = row.gateway, .endpoint = row.endpoint, .network = row.network}));
        expectSilentSuccess(exchange.result);
        EXPECT_EQ(exchange.received, setRequest(row.gatewayHex, row.endpointLine, row.networkLine));
    }
}

TEST_F(SetCommand, ReportsAMissingSocketDirectoryAsNotFound) {
    ASSERT_EQ(::rmdir(socketDir), 0);
    const RunResult result = runTool(setArgs({.keyPath = aliceKeyFile()}));
    expectFailure(result, "file does not exist");
    expectNoPrivateKey(result);
}

TEST_F(SetCommand, JudgesTheReplyOnItsFirstReadOfAtMost32Bytes) {
    using Chunks = std::vector<std::string>;
    struct Case {
        std::string name;
        Chunks chunks;
        std::string message;  // empty for success
        FakeDaemon::Ending ending = FakeDaemon::Ending::HalfClose;
    };
    const std::string spaces24(24, ' ');
    const std::vector<Case> cases = {
        {"errno=0 and an empty line", {"errno=0\n\n"}, ""},
        {"errno=0 without line feed", {"errno=0"}, ""},
        {"blanks before errno=0", {"  errno=0\n\n"}, ""},
        {"junk from byte 33 on", {"errno=0" + spaces24 + " junk\n\n"}, ""},
        {"junk at byte 32", {"errno=0" + spaces24 + "junk\n\n"}, "read: uapi: errno=0" + spaces24 + "j"},
        {"another errno", {"errno=1\n\n"}, "read: uapi: errno=1"},
        {"errno of a missing file", {"errno=2\n\n"}, "read: uapi: errno=2"},
        {"empty reply", {"\n\n"}, "read: uapi: "},
        {"reply in two pieces", {"errno=", "0\n\n"}, "read: uapi: errno="},
        {"close after reading the request", {}, "EOF", FakeDaemon::Ending::Close},
    };
    const Args args = setArgs({.keyPath = aliceKeyFile()});
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A long pause keeps the pieces apart: the tool reads the first one alone.
        const Exchange exchange = exchangeWith(
            args, {.chunks = row.chunks, .pause = std::chrono::milliseconds(300), .ending = row.ending});
        if (row.message.empty()) {
            expectSilentSuccess(exchange.result);
        } else {
            expectFailure(exchange.result, row.message);
            expectNoPrivateKey(exchange.result);
        }
        EXPECT_EQ(exchange.received, setRequest(bob.publicWire, "192.0.2.1:700", "10.1.2.0/24"));
    }
}

TEST_F(SetCommand, ReadsTheKeyFileNoFurtherThanByte65) {
    // A pipe as key file keeps what the tool leaves unread.
    const std::string fifo = dir.path() + "/key.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Fd pipe(::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(pipe);
    const std::string keyLine = alice.privateText + "\n" + std::string(20, ' ');  // 65 bytes
    const std::string rest = "left unread";
    const std::string content = keyLine + rest;
    ASSERT_EQ(::write(pipe.get(), content.data(), content.size()), static_cast<ssize_t>(content.size()));

    const Exchange exchange = acceptedExchange(setArgs({.keyPath = fifo}));
    expectSilentSuccess(exchange.result);
    EXPECT_EQ(exchange.received, setRequest(bob.publicWire, "192.0.2.1:700", "10.1.2.0/24"));
    char buffer[256];
    const ssize_t got = ::read(pipe.get(), buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), rest);
}

}  // namespace
