// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Every place where the tool waits on another process once a secret has been
// used: one row each, a command and the stage where it waits. Each row
// stages its process once and, while it waits there, reads its writable
// memory (/proc/PID/mem) and its saved vector registers (ptrace, as a
// debugger or a core dump reads them), and finds no run of 8 bytes in a row
// of any form of the secret: its raw bytes, its text form (base64) and its
// wire form (hexadecimal). Where the tool must still hold a form (the key
// line being written, the request about to be sent, the key read but not yet
// used), the row says so and that form is left out of the memory scan only.
//
// The rows marked OtherLevel are the secret lines that the reply's grammar
// ignores (a private_key line after the first public_key, a preshared_key
// line before it): they are wiped by their name as well.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "daemons.hpp"
#include "fd.hpp"
#include "files.hpp"
#include "fixtures.hpp"
#include "linux/descriptor_audit.hpp"
#include "linux/test_namespace.hpp"
#include "linux/waiting_process.hpp"
#include "process.hpp"
#include "protocol.hpp"

using namespace e2e;
using namespace fixtures;
using namespace std::chrono_literals;

namespace {

// Eight bytes of a secret in a row are found by chance nowhere.
constexpr std::size_t secretRun = 8;

// The forms of a secret, as bits.
enum Form : unsigned { Raw = 1, Text = 2, Wire = 4, AllForms = 7 };

struct Secret {
    std::string name;
    std::string text;  // its text form; empty: the key line the tool prints
};

const std::string wg0 = "/run/wireguard/wg0.sock";
// A line still coming ends the part of a reply that has arrived.
const std::string coming = "endpoint=192.0.2.1:518";

struct WaitingPoint {
    std::string name{};  // the test's name
    std::function<std::vector<std::string>(const std::string& keyFile)> args{};
    RunOptions options{};
    bool stdinFromKeyFile = false;
    // Sets the stage before the tool starts; what it returns lives until
    // the tool is stopped.
    std::function<std::shared_ptr<void>()> arrange = [] { return std::shared_ptr<void>(); };
    std::vector<long> syscalls{};  // the tool waits blocked in one of these
    std::string reached{};         // in its memory once it has reached the stage ("" for none)
    std::vector<Secret> secrets{};
    unsigned formsInMemory = AllForms;  // the forms that its memory must not hold
    bool stackHeld = true;              // whether the stack is scanned as well
    std::string shown{};                  // in its memory at this point: the scan sees it ("" for the secret's text)
    std::string prints{};                 // its standard output once let go ("" for none looked at)
};

// A listener whose backlog is full: a connect to it waits.
struct FullBacklog {
    Listener listener{wg0, 0};
    Fd queued = connectUnix(wg0);
};

// A name server on the namespace's own 127.0.0.1:53 (its resolv.conf names
// it) that takes every query and answers none, so that the resolver waits.
struct SilentNameServer {
    Fd socket{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    SilentNameServer() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(53);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (!socket || ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1:53");
        }
    }
};

template <class Stage, class... Arguments>
std::function<std::shared_ptr<void>()> staged(Arguments... arguments) {
    return [=] { return std::make_shared<Stage>(arguments...); };
}

std::vector<WaitingPoint> waitingPoints() {
    const Secret privateKey{"the private key", alice.privateText};
    const Secret presharedKey{"the preshared key", keyBytesToText(bytesOfHex(sharedSecretWire))};
    auto set = [](SetForm form) {
        return [form](const std::string& keyFile) {
            SetForm withKey = form;
            withKey.keyPath = keyFile;
            return setArgs(withKey);
        };
    };
    const SetForm plainSet{.keyPath = "", .endpoint = "192.0.2.1:51820", .network = "10.0.0.0/24"};
    SetForm namedEndpoint = plainSet;
    namedEndpoint.endpoint = "gateway.test:51820";
    SetForm badGateway = plainSet;
    badGateway.gateway = "not a key";
    const RunOptions stderrFull{.closeStdin = true, .stderrFull = true, .timeout = 20s};
    const RunOptions plain{.closeStdin = true, .timeout = 20s};
    const RunOptions stdoutFull{.closeStdin = true, .stdoutFull = true, .timeout = 20s};
    const RunOptions stdoutFullKeyIn{.stdoutFull = true, .timeout = 20s};  // its stdin is set below
    const std::string gatewayRaw = bytesOfHex(bob.publicWire);
    auto show = [&](std::string name, std::string reply) {
        return WaitingPoint{
            .name = std::move(name),
            .args =
                [](const std::string&) {
                    return std::vector<std::string>{"show", "wg0"};
                },
            .options = plain,
            .arrange = staged<FakeDaemon>(
                wg0, FakeDaemon::Script{.chunks = {reply + coming}, .ending = FakeDaemon::Ending::StayOpen}),
            .syscalls = {SYS_recvfrom},
            .reached = coming,
            .secrets = {privateKey, presharedKey},
            // A sanitizer build keeps pieces of the lines it checks in the
            // reader's own frame, which is live while it waits: only the
            // stack of a build without one is held to this.
            .stackHeld = !sanitizerBuild,
            .shown = coming,
        };
    };
    const std::string peer = "public_key=" + bob.publicWire + "\n";

    std::vector<WaitingPoint> rows{
        // The key line being written holds the text form.
        {.name = "GenkeyWritingItsKeyLine",
         .args = [](const std::string&) { return std::vector<std::string>{"genkey"}; },
         .options = stdoutFull,
         .syscalls = {SYS_write},
         .secrets = {{"the new key", ""}},
         .formsInMemory = Raw | Wire},
        {.name = "PubkeyWritingItsKeyLine",
         .args = [](const std::string&) { return std::vector<std::string>{"pubkey"}; },
         .options = stdoutFullKeyIn,
         .stdinFromKeyFile = true,
         .syscalls = {SYS_write},
         .secrets = {privateKey},
         .shown = alice.publicText,
         .prints = alice.publicText + "\n"},
        // The key is read and held for the request: its raw bytes are there.
        {.name = "SetResolvingTheEndpointsName",
         .args = set(namedEndpoint),
         .options = plain,
         .arrange = staged<SilentNameServer>(),
         .syscalls = {SYS_poll, SYS_ppoll, SYS_recvfrom},
         .secrets = {privateKey},
         .formsInMemory = Text | Wire,
         .shown = gatewayRaw},
        // The request about to be sent holds the wire form.
        {.name = "SetInConnectTheBacklogFull",
         .args = set(plainSet),
         .options = plain,
         .arrange = staged<FullBacklog>(),
         .syscalls = {SYS_connect},
         .secrets = {privateKey},
         .formsInMemory = Raw | Text,
         .shown = bob.publicWire},
        {.name = "SetWaitingForTheAnswer",
         .args = set(plainSet),
         .options = plain,
         .arrange = staged<FakeDaemon>(wg0, FakeDaemon::Script{.ending = FakeDaemon::Ending::StayOpen}),
         .syscalls = {SYS_recvfrom},
         .secrets = {privateKey},
         .shown = gatewayRaw},
        {.name = "SetWritingItsErrorLineAfterTheDaemonsFailure",
         .args = set(plainSet),
         .options = stderrFull,
         .arrange = staged<FakeDaemon>(wg0, FakeDaemon::Script{.chunks = {"errno=22\n\n"}}),
         .syscalls = {SYS_write},
         .secrets = {privateKey},
         .shown = errorPrefix},
        {.name = "SetWritingItsErrorLineWithNoSocket",
         .args = set(plainSet),
         .options = stderrFull,
         .syscalls = {SYS_write},
         .secrets = {privateKey},
         .shown = errorPrefix},
        // The key has been read, but no request was built.
        {.name = "SetWritingItsErrorLineTheGatewayKeyRefused",
         .args = set(badGateway),
         .options = stderrFull,
         .syscalls = {SYS_write},
         .secrets = {privateKey},
         .shown = errorPrefix},
    };
    rows.push_back(show("ShowAfterThePrivateKeyLine", "private_key=" + alice.privateWire + "\nlisten_port=51820\n"));
    rows.push_back(show("ShowAfterAPeersLastPresharedKeyLine",
                        "listen_port=51820\n" + peer + "preshared_key=" + sharedSecretWire + "\n"));
    // The first read ends inside the private key, which is moved to the
    // front of the buffer; the reads after it are too short to overwrite its
    // old place.
    WaitingPoint twoReads = show("ShowAfterAPrivateKeyLineInTwoReads", "");
    twoReads.arrange = staged<FakeDaemon>(
        wg0, FakeDaemon::Script{.chunks = {"listen_port=51820\nprivate_key=" + alice.privateWire.substr(0, 60),
                                           alice.privateWire.substr(60) + "\n", coming},
                                .ending = FakeDaemon::Ending::StayOpen});
    rows.push_back(std::move(twoReads));
    rows.push_back(show("OtherLevel_ShowAfterAPrivateKeyLineAtPeerLevel",
                        "listen_port=51820\n" + peer + "private_key=" + alice.privateWire + "\n"));
    rows.push_back(show("OtherLevel_ShowAfterAPresharedKeyLineBeforeTheFirstPeer",
                        "listen_port=51820\npreshared_key=" + sharedSecretWire + "\n"));
    return rows;
}

// No run of secretRun bytes of the forms `forms` of `secret` in `bytes`.
void expectNoRunIn(const std::string& bytes, const std::string& where, const Secret& secret, unsigned forms) {
    const struct {
        Form form;
        const char* name;
        std::string bytes;
    } all[] = {{Raw, "raw bytes", keyTextToBytes(secret.text)},
               {Text, "text form", secret.text},
               {Wire, "wire form", keyTextToHex(secret.text)}};
    for (const auto& form : all) {
        if ((forms & form.form) == 0) continue;
        ASSERT_FALSE(form.bytes.empty()) << secret.name << "'s " << form.name;
        const std::size_t at = findRunOf(bytes, form.bytes, secretRun);
        EXPECT_EQ(at, std::string::npos) << secretRun << " bytes of " << secret.name << "'s " << form.name << " in "
                                         << where << ", at offset " << at;
    }
}

// A row in test names and messages: its name.
void PrintTo(const WaitingPoint& row, std::ostream* os) { *os << row.name; }

class WaitingPoints : public NamespaceTest, public ::testing::WithParamInterface<WaitingPoint> {};

TEST_P(WaitingPoints, NoSecretInMemoryOrVectorRegisters) {
    const WaitingPoint& row = GetParam();
    TempDir dir;
    const std::string keyFile = dir.write("wg0.key", alice.privateText + "\n");
    const std::shared_ptr<void> stage = row.arrange();
    RunOptions options = row.options;
    Fd keyInput;
    if (row.stdinFromKeyFile) {
        keyInput = Fd(::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(keyInput);
        options.stdinFd = keyInput.get();
    }
    RunningTool tool(row.args(keyFile), options);
    if (!row.reached.empty()) {
        ASSERT_TRUE(waitUntilInMemory(tool.pid(), row.reached)) << "the stage is not reached";
    }
    ASSERT_TRUE(waitUntilBlockedIn(tool.pid(), row.syscalls))
        << "the tool does not wait where the row says but in system call " << blockedInSyscall(tool.pid());
    // The memory first: the stop for the registers restarts the call.
    const std::vector<Region> memory = writableMemory(tool.pid());
    const std::string registers = vectorRegisters(tool.pid());

    std::vector<Secret> secrets = row.secrets;
    std::string shown = row.shown;
    if (secrets.size() == 1 && secrets[0].text.empty()) {
        // The key that the tool prints, known once it is out.
        const RunResult result = tool.finish();
        ASSERT_EQ(result.status, 0) << result;
        ASSERT_EQ(result.out.size(), 45u) << result;
        secrets[0].text = result.out.substr(0, 44);
        shown = secrets[0].text;
    }

    // The legacy area alone (x87 and the 16 xmm registers) takes 512 bytes.
    ASSERT_GE(registers.size(), 512u);
    std::size_t scanned = 0;
    bool shownSeen = false;
    for (const Region& region : memory) {
        if (!row.stackHeld && region.mapping.ends_with("[stack]")) continue;
        scanned += region.bytes.size();
        for (const Secret& secret : secrets) expectNoRunIn(region.bytes, region.mapping, secret, row.formsInMemory);
        shownSeen = shownSeen || region.bytes.find(shown) != std::string::npos;
    }
    EXPECT_GT(scanned, 0u);
    EXPECT_TRUE(shownSeen) << "the scan found not even " << printable(shown);
    for (const Secret& secret : secrets) expectNoRunIn(registers, "the saved vector registers", secret, AllForms);

    if (!row.prints.empty()) {
        const RunResult result = tool.finish();
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_EQ(result.out, row.prints) << result;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOne, WaitingPoints, ::testing::ValuesIn(waitingPoints()),
                         [](const ::testing::TestParamInfo<WaitingPoint>& info) { return info.param.name; });

}  // namespace
