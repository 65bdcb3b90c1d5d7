// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The private key's bytes in the vector registers: none, while the tool
// waits on another process with the key already used. The registers are read
// as a debugger or a core dump reads them (ptrace's copy of the saved vector
// state), at each point where the tool can block after the key's last use:
// set waiting for the daemon's answer, in a connect to a full listen backlog,
// and on its error line into a full standard error; pubkey and genkey on
// their key line into a full standard output.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daemons.hpp"
#include "fd.hpp"
#include "files.hpp"
#include "fixtures.hpp"
#include "linux/test_namespace.hpp"
#include "linux/waiting_process.hpp"
#include "outcomes.hpp"
#include "process.hpp"
#include "protocol.hpp"

using namespace e2e;
using namespace fixtures;
using namespace std::chrono_literals;

namespace {

// Eight bytes of a key in a row are found by chance in no register.
constexpr std::size_t keyRun = 8;

struct KeyForm {
    const char* name;
    std::string bytes;
};

// The text form of a key given in wire form.
std::string textOfHex(const std::string& wire) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string raw = bytesOfHex(wire);
    std::string text;
    unsigned bits = 0, held = 0;
    for (unsigned char c : raw) {
        bits = (bits << 8) | c;
        held += 8;
        while (held >= 6) {
            held -= 6;
            text += alphabet[(bits >> held) & 63];
        }
    }
    text += alphabet[(bits << (6 - held)) & 63];
    return text + "=";
}

std::vector<KeyForm> formsOf(const std::string& text) {
    return {{"raw bytes", keyTextToBytes(text)}, {"text form", text}, {"wire form", keyTextToHex(text)}};
}

// No run of keyRun bytes of any form of the key (`what`, in text form) in
// the saved vector registers.
void expectNoRunIn(const std::string& registers, const std::string& what, const std::string& keyText) {
    // The legacy area alone (x87 and the 16 xmm registers) takes 512 bytes.
    ASSERT_GE(registers.size(), 512u);
    for (const KeyForm& form : formsOf(keyText)) {
        ASSERT_FALSE(form.bytes.empty()) << form.name;
        const std::size_t at = findRunOf(registers, form.bytes, keyRun);
        EXPECT_EQ(at, std::string::npos) << keyRun << " bytes of " << what << "'s " << form.name
                                         << " in the saved vector registers, at offset " << at;
    }
}

// No run of keyRun bytes of any form of the key in the vector registers of
// the process, which is blocked in the system call `syscall`.
void expectNoRunOfTheKey(pid_t pid, long syscall, const std::string& keyText) {
    ASSERT_TRUE(waitUntilBlockedIn(pid, syscall))
        << "the tool is not blocked in system call " << syscall << " but in " << blockedInSyscall(pid);
    expectNoRunIn(vectorRegisters(pid), "the private key", keyText);
}

const std::string wg0 = "/run/wireguard/wg0.sock";

// A listener whose backlog is full: a connect to it waits.
struct FullBacklog {
    Listener listener{wg0, 0};
    Fd queued = connectUnix(wg0);
};

class KeyInRegisters : public NamespaceTest {};

TEST_F(KeyInRegisters, NoBytesOfThePrivateKeyWhileSetWaits) {
    TempDir dir;
    const std::string keyFile = dir.write("wg0.key", alice.privateText + "\n");
    const SetForm form{.keyPath = keyFile, .endpoint = "192.0.2.1:51820", .network = "10.0.0.0/24"};
    SetForm badGateway = form;
    badGateway.gateway = "not a key";
    const auto none = [] { return std::shared_ptr<void>(); };
    const struct {
        std::string title;
        SetForm form;
        long syscall;
        bool stderrFull;
        // Sets the stage; what it returns lives until the tool is stopped.
        std::function<std::shared_ptr<void>()> arrange;
    } rows[] = {
        {"for the daemon's answer", form, SYS_recvfrom, false,
         [] { return std::make_shared<FakeDaemon>(wg0, FakeDaemon::Script{.ending = FakeDaemon::Ending::StayOpen}); }},
        {"in connect, the listen backlog full", form, SYS_connect, false,
         [] { return std::make_shared<FullBacklog>(); }},
        {"on its error line, after the daemon's failure", form, SYS_write, true,
         [] { return std::make_shared<FakeDaemon>(wg0, FakeDaemon::Script{.chunks = {"errno=22\n\n"}}); }},
        {"on its error line, with no socket", form, SYS_write, true, none},
        // The key has been read, but no request was built.
        {"on its error line, the gateway key refused", badGateway, SYS_write, true, none},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        const std::shared_ptr<void> stage = row.arrange();
        RunningTool tool(setArgs(row.form), {.closeStdin = true, .stderrFull = row.stderrFull, .timeout = 20s});
        expectNoRunOfTheKey(tool.pid(), row.syscall, alice.privateText);
    }
}

TEST_F(KeyInRegisters, NoBytesOfThePrivateKeyWhilePubkeyWrites) {
    auto in = openPipe();
    ASSERT_TRUE(in);
    const std::string input = alice.privateText + "\n";
    ASSERT_EQ(::write(in->write.get(), input.data(), input.size()), static_cast<ssize_t>(input.size()));
    in->write.reset();
    RunningTool tool({"pubkey"}, {.stdinFd = in->read.get(), .stdoutFull = true, .timeout = 20s});
    expectNoRunOfTheKey(tool.pid(), SYS_write, alice.privateText);
    const RunResult result = tool.finish();
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, alice.publicText + "\n") << result;
}

TEST_F(KeyInRegisters, NoBytesOfTheNewKeyWhileGenkeyWrites) {
    RunningTool tool({"genkey"}, {.closeStdin = true, .stdoutFull = true, .timeout = 20s});
    ASSERT_TRUE(waitUntilBlockedIn(tool.pid(), SYS_write));
    const std::string registers = vectorRegisters(tool.pid());
    const RunResult result = tool.finish();
    ASSERT_EQ(result.status, 0) << result;
    ASSERT_EQ(result.out.size(), 45u) << result;
    expectNoRunIn(registers, "the new key", result.out.substr(0, 44));
}

// The daemon's get reply holds the interface's private key and a peer's
// preshared key; the tool checks both and waits for the rest of the reply.
TEST_F(KeyInRegisters, NoBytesOfTheDaemonsSecretsWhileShowWaitsForMore) {
    // A line still coming ends the part of the reply that has arrived.
    const std::string coming = "endpoint=192.0.2.1:518";
    FakeDaemon daemon(wg0, {.chunks = {"private_key=" + alice.privateWire + "\nlisten_port=51820\npublic_key=" +
                                       bob.publicWire + "\npreshared_key=" + sharedSecretWire + "\n" + coming},
                            .ending = FakeDaemon::Ending::StayOpen});
    RunningTool tool({"show", "wg0"}, {.closeStdin = true, .timeout = 20s});
    // In its memory once the read has returned; blocked in a read after
    // that, the tool waits for more.
    ASSERT_TRUE(waitUntilInMemory(tool.pid(), coming)) << "the tool has not read the reply";
    ASSERT_TRUE(waitUntilBlockedIn(tool.pid(), SYS_recvfrom));
    const std::string registers = vectorRegisters(tool.pid());
    expectNoRunIn(registers, "the private key", alice.privateText);
    // The preshared key, as a private key's text form.
    expectNoRunIn(registers, "the preshared key", textOfHex(sharedSecretWire));
}

}  // namespace
