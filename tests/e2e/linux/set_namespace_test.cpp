// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The set command's outcomes that need Linux: the order in which it examines
// its values and the names it resolves, from the namespace's hosts file;
// socket failures, one of them staged by a tracer; and a round trip through
// wireguard-go. The rest of set is in sockets/set_test.cpp, on every system.
#include <gtest/gtest.h>
#include <netdb.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "daemons.hpp"
#include "fd.hpp"
#include "files.hpp"
#include "fixtures.hpp"
#include "linux/connect_trace.hpp"
#include "linux/real_daemon.hpp"
#include "linux/test_namespace.hpp"
#include "open_watch.hpp"
#include "outcomes.hpp"
#include "process.hpp"
#include "protocol.hpp"
#include "socket_commands.hpp"

using namespace e2e;
using namespace fixtures;

namespace {

using Args = std::vector<std::string>;
using Lines = std::vector<std::string>;
using SetCommand = SetCommandTest;

// Where the daemons listen (/var/run links to /run), and the path the tool names.
const std::string daemonSocket = "/run/wireguard/wg0.sock";
const std::string toolSocket = wg0Socket;

// The resolver's reasons are the system's: only the opening is fixed.
const std::string lookupUnknownName = "lookup unknown.test: ";

// A daemon of one connection that closes it once the request has arrived,
// unread: the close then resets the connection.
class ClosingDaemon {
public:
    explicit ClosingDaemon(const std::string& path) : listener_(path, 1) {
        auto stop = openPipe();
        if (!stop) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        stop_ = std::move(*stop);
        thread_ = std::thread([this] { serve(); });
    }

    ~ClosingDaemon() {
        const char byte = 0;
        (void)!::write(stop_.write.get(), &byte, 1);
        thread_.join();
    }

    ClosingDaemon(const ClosingDaemon&) = delete;
    ClosingDaemon& operator=(const ClosingDaemon&) = delete;

private:
    // Returns false when asked to stop.
    bool awaitReadable(int fd) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_.read.get(), POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0) {
            if (errno != EINTR) return false;
        }
        return fds[1].revents == 0;
    }

    void serve() {
        if (!awaitReadable(listener_.fd.get())) return;
        const Fd connection = listener_.accept();
        if (connection) awaitReadable(connection.get());
    }

    Listener listener_;
    FdPair stop_;
    std::thread thread_;
};

TEST_F(SetCommand, ReportsTheEarliestBadValueBeforeContactingTheInterface) {
    setHosts("198.51.100.7 gw.test\n");
    const std::string alice = aliceKeyFile();
    const std::string zero = dir.write("zero.key", zeroKeyText + "\n");
    const std::string missing = dir.path() + "/missing.key";
    const std::string directory = dir.path() + "/key.d";
    ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
    // Values that would fail later steps, had the tool got there. The name
    // is not in the hosts file: resolving it would fail with "lookup".
    const std::string badGateway = "not a key";
    const std::string unknownName = "unknown.test:700";
    const std::string badNetwork = "10.0.0.1";

    struct Case {
        std::string name;
        SetForm values;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing key file",
         {"wg0", missing, badGateway, unknownName, badNetwork},
         "open " + missing + ": no such file or directory"},
        {"all-zero private key", {"wg0", zero, badGateway, unknownName, badNetwork}, "invalid private key"},
        {"key file is a directory",
         {"wg0", directory, badGateway, unknownName, badNetwork},
         "read " + directory + ": is a directory"},
        {"gateway key of 43 characters",
         {"wg0", alice, bob.publicText.substr(0, 43), unknownName, badNetwork},
         "invalid gateway key"},
        {"gateway key of 45 characters",
         {"wg0", alice, bob.publicText + "A", unknownName, badNetwork},
         "invalid gateway key"},
        {"gateway key in wire form", {"wg0", alice, bob.publicWire, unknownName, badNetwork}, "invalid gateway key"},
        {"gateway key and a blank",
         {"wg0", alice, bob.publicText + " ", unknownName, badNetwork},
         "invalid gateway key"},
        {"endpoint without port",
         {"wg0", alice, bob.publicText, "192.0.2.1", badNetwork},
         "address 192.0.2.1: missing port in address"},
        {"IPv6 endpoint without brackets",
         {"wg0", alice, bob.publicText, "fd00::1:700", badNetwork},
         "address fd00::1:700: too many colons in address"},
        {"port out of range",
         {"wg0", alice, bob.publicText, "192.0.2.1:70000", badNetwork},
         "address 70000: invalid port"},
        {"port out of range after a name",
         {"wg0", alice, bob.publicText, "unknown.test:70000", badNetwork},
         "address 70000: invalid port"},
        {"unknown name, bad network", {"wg0", alice, bob.publicText, unknownName, badNetwork}, lookupUnknownName},
        {"known name, bad network",
         {"wg0", alice, bob.publicText, "gw.test:700", badNetwork},
         "invalid CIDR address: 10.0.0.1"},
        {"unknown name, unknown interface",
         {"wg1", alice, bob.publicText, unknownName, "10.1.2.3/24"},
         lookupUnknownName},
        {"bad network, unknown interface",
         {"wg1", alice, bob.publicText, "gw.test:700", badNetwork},
         "invalid CIDR address: 10.0.0.1"},
        {"unknown interface", {"wg1", alice, bob.publicText, "gw.test:700", "10.1.2.3/24"}, "file does not exist"},
    };
    FakeDaemon daemon(daemonSocket, {.chunks = {accepted}});
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::optional<OpenWatch> keyFile;
        if (row.values.keyPath != missing) keyFile.emplace(row.values.keyPath);
        const RunResult result = runTool(setArgs(row.values));
        if (row.message == lookupUnknownName) {
            expectFailureBeginning(result, lookupUnknownName);
        } else {
            expectFailure(result, row.message);
        }
        if (row.values.keyPath == alice) expectNoPrivateKey(result);
        if (keyFile) {
            EXPECT_TRUE(keyFile->opened()) << "the key file was not opened";
        }
        // The daemon serves one connection: stop at the first.
        ASSERT_FALSE(daemon.wasContacted());
    }
}

TEST_F(SetCommand, ResolvesEndpointNamesAndServicesWhileItRuns) {
    // The premise about the service database: "domain" is 53 for UDP, "ssh" has no UDP entry.
    const servent* domain = ::getservbyname("domain", "udp");
    ASSERT_NE(domain, nullptr);
    ASSERT_EQ(ntohs(static_cast<uint16_t>(domain->s_port)), 53);
    ASSERT_NE(::getservbyname("ssh", "tcp"), nullptr);
    ASSERT_EQ(::getservbyname("ssh", "udp"), nullptr);

    // The IPv6 lines first: the unbracketed name still gets the IPv4
    // address, an IPv4-mapped one counting as IPv4.
    setHosts("2001:db8::7 gw.test\n198.51.100.7 gw.test\n2001:db8::8 v6only.test\n198.51.100.9 v4only.test\n"
             "2001:db8::9 mapped.test\n::ffff:198.51.100.5 mapped.test\n");
    struct Case {
        std::string endpoint;
        std::string endpointLine;  // empty when the set fails with `message`
        std::string message = "";
    };
    const std::vector<Case> cases = {
        {"gw.test:51820", "198.51.100.7:51820"},
        {"[gw.test]:51820", "[2001:db8::7]:51820"},
        {"v6only.test:51820", "[2001:db8::8]:51820"},
        {"[v4only.test]:51820", "198.51.100.9:51820"},
        {"mapped.test:51820", "198.51.100.5:51820"},
        {"gw.test:domain", "198.51.100.7:53"},
        {"192.0.2.1:ssh", "", "lookup udp/ssh: unknown port"},
    };
    const std::string keyPath = aliceKeyFile();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.endpoint);
        const Args args = setArgs({.keyPath = keyPath, .endpoint = row.endpoint});
        if (row.endpointLine.empty()) {
            FakeDaemon daemon(daemonSocket, {.chunks = {accepted}});
            const RunResult result = runTool(args);
            expectFailure(result, row.message);
            expectNoPrivateKey(result);
            EXPECT_FALSE(daemon.wasContacted());
        } else {
            const Exchange exchange = acceptedExchange(args);
            expectSilentSuccess(exchange.result);
            EXPECT_EQ(exchange.received, setRequest(bob.publicWire, row.endpointLine, "10.1.2.0/24"));
        }
    }
}

TEST_F(SetCommand, ReportsSocketFailuresUnchangedAndNeverEndsByBrokenPipeSignal) {
    const Args args = setArgs({.keyPath = aliceKeyFile()});
    createDeadSocket(daemonSocket);
    const RunResult refused = runTool(args);
    expectFailure(refused, "dial unix " + toolSocket + ": connect: connection refused");
    expectNoPrivateKey(refused);
    ASSERT_EQ(::unlink(daemonSocket.c_str()), 0);

    // The daemon closes the connection before the tool writes its request.
    const StagedRun closedFirst = runWithConnectionClosedBeforeWrite(daemonSocket, args);
    if (!closedFirst.untraceable.empty()) return skipOrFail(closedFirst.untraceable);
    expectFailure(closedFirst.result, "write unix " + toolSocket + ": broken pipe");
    expectNoPrivateKey(closedFirst.result);

    // The daemon closes it with the request unread.
    ClosingDaemon daemon(daemonSocket);
    const RunResult reset = runTool(args);
    expectFailure(reset, "read unix " + toolSocket + ": connection reset by peer");
    expectNoPrivateKey(reset);
}

class SetOnWireguardGo : public RealDaemonTest {};

TEST_F(SetOnWireguardGo, InstallsThePrivateKeyAndOnlyTheGateway) {
    TempDir dir;
    const RunResult generated = runTool({"genkey"});
    ASSERT_EQ(generated.status, 0) << generated;
    ASSERT_EQ(generated.out.size(), 45u) << generated;
    const std::string keyPath = dir.write("key", generated.out);
    const std::string privateHex = keyTextToHex(generated.out.substr(0, 44));
    RealDaemon daemon("wg0");
    // The daemon holds the private key and the one gateway with its values.
    const auto expectOnlyGateway = [&](const std::string& gatewayWire, const std::string& endpoint,
                                       const std::string& network) {
        const std::string reply = daemon.exchange("get=1\n\n");
        EXPECT_TRUE(reply.ends_with("\nerrno=0\n\n")) << printable(reply);
        EXPECT_EQ(replyValues(reply, "private_key"), Lines{privateHex});
        EXPECT_EQ(replyValues(reply, "public_key"), Lines{gatewayWire});
        EXPECT_EQ(replyValues(reply, "endpoint"), Lines{endpoint});
        EXPECT_EQ(replyValues(reply, "allowed_ip"), Lines{network});
        EXPECT_EQ(replyValues(reply, "persistent_keepalive_interval"), Lines{"25"});
    };

    const RunResult first = runTool(setArgs({.keyPath = keyPath,
                                             .gateway = bob.publicText,
                                             .endpoint = "198.51.100.1:51820",
                                             .network = "203.0.113.77/24"}));
    expectSilentSuccess(first);
    expectOnlyGateway(bob.publicWire, "198.51.100.1:51820", "203.0.113.0/24");

    // Another gateway replaces the first one, over IPv6.
    const RunResult second = runTool(setArgs({.keyPath = keyPath,
                                              .gateway = alice.publicText,
                                              .endpoint = "[2001:db8::1]:51820",
                                              .network = "2001:db8:1::5/48"}));
    expectSilentSuccess(second);
    expectOnlyGateway(alice.publicWire, "[2001:db8::1]:51820", "2001:db8:1::/48");

    expectSilentSuccess(runTool({"show", "wg0"}));
}

}  // namespace
