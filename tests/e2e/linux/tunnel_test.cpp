// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// A working tunnel between two real daemons, configured by divuroz alone.
//
// Side A is the test's own namespace; side B is a second network namespace
// the test makes (it lives in the private /run, so it is private too). A veth
// pair joins them: 192.0.2.1/24 and 2001:db8::1/64 on A, 192.0.2.2/24 and
// 2001:db8::2/64 on B. Each side runs wireguard-go (wga on A, wgb on B, both
// sockets in the shared /run/wireguard), gets a fresh key pair from genkey and
// pubkey, and is given the other side as its gateway with `divuroz set`. The
// tunnel carries 203.0.113.1 (A) and 203.0.113.2 (B); ping must cross it both
// ways. The endpoints are given once as IPv4 and once as bracketed IPv6
// literals.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "daemons.hpp"
#include "fd.hpp"
#include "files.hpp"
#include "fixtures.hpp"
#include "linux/real_daemon.hpp"
#include "linux/test_namespace.hpp"
#include "outcomes.hpp"
#include "process.hpp"
#include "protocol.hpp"

using namespace e2e;
using namespace fixtures;

namespace {

using Args = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// ---- running ip -----------------------------------------------------------------

std::string ipProgram() { return findExecutable("ip"); }

std::string commandLine(const std::string& program, const Args& args) {
    std::string line = program;
    for (const auto& arg : args) line += " " + arg;
    return line;
}

// Runs `ip ARGS`; on failure adds a test failure showing the command.
[[nodiscard]] bool ip(const Args& args) {
    const RunResult result = runProgram(ipProgram(), args);
    if (result.status == 0) return true;
    ADD_FAILURE() << commandLine("ip", args) << " failed: " << result;
    return false;
}

// ---- owners of what the test makes ----------------------------------------------

// An environment variable set for the owner's lifetime, then restored.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        ::setenv(name_.c_str(), value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (old_) {
            ::setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A network namespace made with `ip netns add`, deleted by the destructor.
class NetworkNamespace {
public:
    NetworkNamespace() {
        static int counter = 0;
        name_ = "divuroz-b-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        made_ = ip({"netns", "add", name_});
    }
    ~NetworkNamespace() {
        if (made_) (void)runProgram(ipProgram(), {"netns", "del", name_});
    }
    NetworkNamespace(const NetworkNamespace&) = delete;
    NetworkNamespace& operator=(const NetworkNamespace&) = delete;

    bool made() const { return made_; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    bool made_ = false;
};

// A veth pair from side A into `peerNamespace`; the destructor deletes it
// (deleting the namespace would remove it too).
class VethPair {
public:
    VethPair(std::string name, const std::string& peerName, const std::string& peerNamespace) : name_(std::move(name)) {
        made_ = ip({"link", "add", name_, "type", "veth", "peer", "name", peerName, "netns", peerNamespace});
    }
    ~VethPair() {
        if (made_) (void)runProgram(ipProgram(), {"link", "del", name_});
    }
    VethPair(const VethPair&) = delete;
    VethPair& operator=(const VethPair&) = delete;

    bool made() const { return made_; }

private:
    std::string name_;
    bool made_ = false;
};

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// `wireguard-go -f NAME` started through `ip netns exec NAMESPACE`, which
// execs it: the pid is the daemon's. Its socket appears in the shared
// /run/wireguard. The destructor stops it by pid.
class DaemonInNamespace {
public:
    DaemonInNamespace(const std::string& netns, std::string name) : name_(std::move(name)) {
        Fd devNull = openNullDevice();
        Fd logFile(::open(logPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!devNull || !logFile) throw std::runtime_error("open " + logPath() + ": " + std::strerror(errno));
        pid_ = spawnProgram(ipProgram(), {"netns", "exec", netns, findExecutable("wireguard-go"), "-f", name_},
                            {devNull.get(), logFile.get(), logFile.get()});
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!connectUnix(socketPath())) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                throw std::runtime_error("wireguard-go " + name_ + " in " + netns + " ended (wait status " +
                                         std::to_string(status) + ") before " + socketPath() +
                                         " accepted connections; its log:\n" + log());
            }
            if (Clock::now() >= deadline) {
                stopProcess(pid_);
                pid_ = -1;
                throw std::runtime_error(socketPath() + " accepted no connection in time; log:\n" + log());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~DaemonInNamespace() {
        if (pid_ > 0) stopProcess(pid_);
    }
    DaemonInNamespace(const DaemonInNamespace&) = delete;
    DaemonInNamespace& operator=(const DaemonInNamespace&) = delete;

    pid_t pid() const { return pid_; }
    std::string socketPath() const { return std::string(socketDir) + "/" + name_ + ".sock"; }
    std::string logPath() const { return std::string(scratchDir) + "/wireguard-go-" + name_ + ".log"; }
    std::string log() const { return readFile(logPath()); }

private:
    std::string name_;
    pid_t pid_ = -1;
};

// A daemon's log for a failure message: without its banner and the lines
// about its worker routines.
std::string shortLog(const std::string& log) {
    std::string kept;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Routine:") != std::string::npos || !line.starts_with("DEBUG")) continue;
        kept += line + "\n";
    }
    return kept;
}

// ---- the configuration socket, raw ----------------------------------------------

// The daemon's reply to a get request on the socket at `path`.
std::string rawGet(const std::string& path) { return exchangeOnSocket(path, "get=1\n\n"); }

struct KeyPair {
    std::string privatePath;  // the private key's file, mode 0600
    std::string privateText;  // without line feed
    std::string publicText;   // without line feed
};

// A fresh key pair from genkey and pubkey, the private key written to `dir`.
[[nodiscard]] bool makeKeyPair(const TempDir& dir, const std::string& name, KeyPair& pair) {
    const RunResult generated = runTool({"genkey"});
    EXPECT_EQ(generated.status, 0) << generated;
    EXPECT_EQ(generated.out.size(), 45u) << generated;
    if (generated.status != 0 || generated.out.size() != 45) return false;
    const RunResult derived = runTool({"pubkey"}, {.input = generated.out});
    EXPECT_EQ(derived.status, 0) << derived;
    EXPECT_EQ(derived.out.size(), 45u) << derived;
    if (derived.status != 0 || derived.out.size() != 45) return false;

    pair.privatePath = dir.write(name + ".key", generated.out, 0600);
    pair.privateText = generated.out.substr(0, 44);
    pair.publicText = derived.out.substr(0, 44);
    struct stat file {};
    EXPECT_EQ(::stat(pair.privatePath.c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 07777, 0600u) << pair.privatePath;
    return true;
}

// ---- the tunnel -----------------------------------------------------------------

enum class Family { Ipv4, Ipv6 };

void PrintTo(Family family, std::ostream* os) { *os << (family == Family::Ipv4 ? "IPv4" : "IPv6"); }

struct Side {
    std::string interface;  // the wireguard-go interface, also its socket's name
    std::string veth;
    std::string outer4;  // veth addresses, without prefix length
    std::string outer6;
    std::string inner;  // tunnel address
};

const Side sideA{"wga", "vA", "192.0.2.1", "2001:db8::1", "203.0.113.1"};
const Side sideB{"wgb", "vB", "192.0.2.2", "2001:db8::2", "203.0.113.2"};

std::string endpointOf(const Side& side, Family family, const std::string& port) {
    return family == Family::Ipv4 ? side.outer4 + ":" + port : "[" + side.outer6 + "]:" + port;
}

// `ping -c 1 -W 2 TARGET`, in `netns` (through `ip netns exec`) unless it is
// empty, tried up to five times.
RunResult pingWithRetries(const std::string& netns, const std::string& target) {
    const std::string ping = findExecutable("ping");
    const Args pingArgs = {"-c", "1", "-W", "2", target};
    Args viaNetns = {"netns", "exec", netns, ping};
    viaNetns.insert(viaNetns.end(), pingArgs.begin(), pingArgs.end());
    RunResult result;
    for (int attempt = 0; attempt < 5; ++attempt) {
        result = netns.empty() ? runProgram(ping, pingArgs) : runProgram(ipProgram(), viaNetns);
        if (result.status == 0) break;
    }
    return result;
}

// Waits (at most 5 s) until the daemon's log holds `text`.
[[nodiscard]] bool waitForLog(const DaemonInNamespace& daemon, const std::string& text) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (daemon.log().find(text) == std::string::npos) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

Args setCommand(const Side& side, const KeyPair& keys, const KeyPair& gatewayKeys, const std::string& endpoint,
                const Side& gateway) {
    return setArgs({.interface = side.interface,
                    .keyPath = keys.privatePath,
                    .gateway = gatewayKeys.publicText,
                    .endpoint = endpoint,
                    .network = gateway.inner + "/32"});
}

// What a daemon must report after `set`: its private key and exactly the one
// gateway peer.
void expectGatewayPeer(const std::string& reply, const KeyPair& keys, const KeyPair& gatewayKeys,
                       const std::string& endpoint, const Side& gateway) {
    EXPECT_TRUE(reply.ends_with("errno=0\n\n")) << printable(reply);
    EXPECT_EQ(replyValues(reply, "private_key"), Args{keyTextToHex(keys.privateText)}) << printable(reply);
    EXPECT_EQ(replyValues(reply, "public_key"), Args{keyTextToHex(gatewayKeys.publicText)}) << printable(reply);
    EXPECT_EQ(replyValues(reply, "endpoint"), Args{endpoint}) << printable(reply);
    EXPECT_EQ(replyValues(reply, "allowed_ip"), Args{gateway.inner + "/32"}) << printable(reply);
    EXPECT_EQ(replyValues(reply, "persistent_keepalive_interval"), Args{"25"}) << printable(reply);
}

// Whether a daemon's reply tells of a completed handshake with its one peer.
bool handshakeDone(const std::string& reply) {
    const auto times = replyValues(reply, "last_handshake_time_sec");
    return times.size() == 1 && times[0] != "0";
}

// What a tunnel run started, for checking afterwards that it is all gone.
struct Started {
    pid_t daemonA = -1;
    pid_t daemonB = -1;
    std::string netns;
};

// Builds both sides, configures them with divuroz alone and pings across;
// everything it makes is undone when it returns, however it returns.
void runTunnel(Family family, Started& started) {
    // Verbose daemon logs: the test waits for one of their lines, and they
    // explain failures.
    ScopedEnvironment verbose("LOG_LEVEL", "verbose");

    // Side B and the veth pair between A and B.
    NetworkNamespace netns;
    ASSERT_TRUE(netns.made());
    const std::string b = started.netns = netns.name();
    VethPair veth(sideA.veth, sideB.veth, b);
    ASSERT_TRUE(veth.made());
    ASSERT_TRUE(ip({"addr", "add", sideA.outer4 + "/24", "dev", sideA.veth}));
    ASSERT_TRUE(ip({"addr", "add", sideA.outer6 + "/64", "dev", sideA.veth, "nodad"}));
    ASSERT_TRUE(ip({"link", "set", sideA.veth, "up"}));
    ASSERT_TRUE(ip({"-n", b, "addr", "add", sideB.outer4 + "/24", "dev", sideB.veth}));
    ASSERT_TRUE(ip({"-n", b, "addr", "add", sideB.outer6 + "/64", "dev", sideB.veth, "nodad"}));
    ASSERT_TRUE(ip({"-n", b, "link", "set", sideB.veth, "up"}));
    ASSERT_TRUE(ip({"-n", b, "link", "set", "lo", "up"}));
    // The first IPv6 exchange on the fresh pair can take a second (neighbour
    // discovery); done here, it cannot delay the daemons' first packets.
    for (const std::string& address : {sideB.outer4, sideB.outer6}) {
        const RunResult reached = pingWithRetries("", address);
        ASSERT_EQ(reached.status, 0) << "the veth pair does not carry pings to " << address << ": " << reached;
    }

    // A daemon on each side; wgb lives in B, its socket next to wga's.
    RealDaemon daemonA(sideA.interface);
    started.daemonA = daemonA.pid();
    DaemonInNamespace daemonB(b, sideB.interface);
    started.daemonB = daemonB.pid();
    ASSERT_TRUE(ip({"-n", b, "link", "show", sideB.interface}));
    EXPECT_NE(runProgram(ipProgram(), {"link", "show", sideB.interface}).status, 0) << "wgb is on side A";
    const auto logs = [&] { return "\nwga log:\n" + shortLog(daemonA.log()) + "wgb log:\n" + shortLog(daemonB.log()); };

    TempDir dir;
    KeyPair keysA, keysB;
    ASSERT_TRUE(makeKeyPair(dir, sideA.interface, keysA));
    ASSERT_TRUE(makeKeyPair(dir, sideB.interface, keysB));
    ASSERT_NE(keysA.publicText, keysB.publicText);

    // divuroz set cannot set a listen port: use the ones the daemons picked.
    const auto portsA = replyValues(rawGet(daemonA.socketPath()), "listen_port");
    const auto portsB = replyValues(rawGet(daemonB.socketPath()), "listen_port");
    ASSERT_EQ(portsA.size(), 1u);
    ASSERT_EQ(portsB.size(), 1u);
    const std::string endpointOfA = endpointOf(sideA, family, portsA[0]);
    const std::string endpointOfB = endpointOf(sideB, family, portsB[0]);

    // With a persistent keepalive each side sends a handshake initiation as
    // soon as it is configured. Should the two initiations cross, this
    // wireguard-go answers both, rejects both answers and may go on without a
    // working session for longer than the pings wait. So B is configured only
    // once it has received (and, having no key yet, dropped) A's initiation;
    // then B's initiation alone makes the session.
    expectSilentSuccess(runTool(setCommand(sideA, keysA, keysB, endpointOfB, sideB)));
    ASSERT_TRUE(waitForLog(daemonB, "Received packet with invalid mac1"))
        << "wgb did not drop A's first handshake initiation" << logs();
    expectSilentSuccess(runTool(setCommand(sideB, keysB, keysA, endpointOfA, sideA)));

    expectSilentSuccess(runTool({"show", sideA.interface}));
    expectSilentSuccess(runTool({"show", sideB.interface}));
    {
        SCOPED_TRACE("after set, wga");
        expectGatewayPeer(rawGet(daemonA.socketPath()), keysA, keysB, endpointOfB, sideB);
    }
    {
        SCOPED_TRACE("after set, wgb");
        expectGatewayPeer(rawGet(daemonB.socketPath()), keysB, keysA, endpointOfA, sideA);
    }
    ASSERT_FALSE(::testing::Test::HasFailure());

    // The tunnel's own addresses, and up.
    ASSERT_TRUE(ip({"addr", "add", sideA.inner + "/32", "peer", sideB.inner, "dev", sideA.interface}));
    ASSERT_TRUE(ip({"link", "set", sideA.interface, "up"}));
    ASSERT_TRUE(ip({"-n", b, "addr", "add", sideB.inner + "/32", "peer", sideA.inner, "dev", sideB.interface}));
    ASSERT_TRUE(ip({"-n", b, "link", "set", sideB.interface, "up"}));

    const RunResult aToB = pingWithRetries("", sideB.inner);
    EXPECT_EQ(aToB.status, 0) << "ping from A to B: " << aToB << logs();
    const RunResult bToA = pingWithRetries(b, sideA.inner);
    EXPECT_EQ(bToA.status, 0) << "ping from B to A: " << bToA << logs();

    // Still the endpoints given: the handshake and the pings went over them.
    expectSilentSuccess(runTool({"show", sideA.interface}));
    expectSilentSuccess(runTool({"show", sideB.interface}));
    {
        SCOPED_TRACE("after the pings, wga");
        const std::string reply = rawGet(daemonA.socketPath());
        expectGatewayPeer(reply, keysA, keysB, endpointOfB, sideB);
        EXPECT_TRUE(handshakeDone(reply)) << printable(reply);
    }
    {
        SCOPED_TRACE("after the pings, wgb");
        const std::string reply = rawGet(daemonB.socketPath());
        expectGatewayPeer(reply, keysB, keysA, endpointOfA, sideA);
        EXPECT_TRUE(handshakeDone(reply)) << printable(reply);
    }
}

class Tunnel : public RealDaemonTest, public ::testing::WithParamInterface<Family> {
protected:
    void SetUp() override {
        RealDaemonTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (ipProgram().empty()) {
            skipOrFail("ip (iproute2) is not installed");
        } else if (findExecutable("ping").empty()) {
            skipOrFail("ping (iputils-ping) is not installed");
        }
    }
};

TEST_P(Tunnel, SetOnBothSidesCarriesPingsBothWays) {
    Started started;
    runTunnel(GetParam(), started);

    // Nothing of it is left.
    for (const pid_t pid : {started.daemonA, started.daemonB}) {
        if (pid <= 0) continue;
        EXPECT_EQ(::kill(pid, 0), -1) << "daemon " << pid << " still runs";
        EXPECT_EQ(errno, ESRCH);
    }
    if (!started.netns.empty()) {
        const RunResult list = runProgram(ipProgram(), {"netns", "list"});
        EXPECT_EQ(list.out.find(started.netns), std::string::npos) << list;
    }
    EXPECT_NE(runProgram(ipProgram(), {"link", "show", sideA.veth}).status, 0) << "the veth pair is left";
    EXPECT_NE(runProgram(ipProgram(), {"link", "show", sideA.interface}).status, 0) << "wga is left";
}

INSTANTIATE_TEST_SUITE_P(Endpoints, Tunnel, ::testing::Values(Family::Ipv4, Family::Ipv6),
                         [](const ::testing::TestParamInfo<Family>& info) {
                             return info.param == Family::Ipv4 ? std::string("Ipv4") : std::string("Ipv6");
                         });

}  // namespace
