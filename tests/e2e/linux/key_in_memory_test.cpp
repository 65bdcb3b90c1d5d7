// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The private key's copies in memory: none, in any form, while the tool
// waits on another process with the key already used (set waiting for the
// daemon's answer, pubkey blocked on a full standard output).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "daemons.hpp"
#include "fd.hpp"
#include "files.hpp"
#include "fixtures.hpp"
#include "linux/descriptor_audit.hpp"
#include "linux/test_namespace.hpp"
#include "linux/waiting_process.hpp"
#include "outcomes.hpp"
#include "process.hpp"

using namespace e2e;
using namespace fixtures;
using namespace std::chrono_literals;

namespace {

struct SecretForm {
    std::string name;
    std::string bytes;
};

// Alice's private key, raw, in text form and in wire form.
std::vector<SecretForm> privateKeyForms() {
    return {{"the private key's raw bytes", bytesOfHex(alice.privateWire)},
            {"the private key's text form", alice.privateText},
            {"the private key's wire form", alice.privateWire}};
}

// No run of 8 bytes in a row of any of `secrets` in the writable memory of
// the process (less its stack, unless `stackToo`), where `shown` (bytes the
// process must hold at this point) is found: that shows that the scan sees
// its memory at all.
void expectNoneInMemory(pid_t pid, const std::vector<SecretForm>& secrets, const std::string& shown,
                        bool stackToo = true) {
    constexpr std::size_t run = 8;
    std::size_t scanned = 0;
    bool shownSeen = false;
    for (const Region& region : writableMemory(pid)) {
        if (!stackToo && region.mapping.ends_with("[stack]")) continue;
        scanned += region.bytes.size();
        for (const SecretForm& secret : secrets) {
            const auto at = findRunOf(region.bytes, secret.bytes, run);
            EXPECT_EQ(at, std::string::npos)
                << run << " bytes of " << secret.name << " at offset " << at << " of " << region.mapping;
        }
        shownSeen = shownSeen || region.bytes.find(shown) != std::string::npos;
    }
    EXPECT_GT(scanned, 0u);
    EXPECT_TRUE(shownSeen) << "the scan found not even " << printable(shown);
}

class KeyInMemory : public NamespaceTest {};

TEST_F(KeyInMemory, NoFormOfThePrivateKeyIsLeftWhileSetWaitsForTheAnswer) {
    TempDir dir;
    const std::string keyFile = dir.write("wg0.key", alice.privateText + "\n");
    // The daemon takes the request and holds its answer.
    FakeDaemon daemon("/run/wireguard/wg0.sock", {.chunks = {}, .ending = FakeDaemon::Ending::StayOpen});
    Fd null = openNullDevice();
    const pid_t pid = spawnProgram(DIVUROZ_BINARY,
                                   setArgs({.keyPath = keyFile, .endpoint = "192.0.2.1:51820", .network = "0.0.0.0/0"}),
                                   {.in = null.get(), .out = null.get(), .err = null.get()});
    const std::string request = daemon.request();
    EXPECT_NE(request.find("private_key=" + alice.privateWire + "\n"), std::string::npos) << printable(request);

    // Once the request is sent the tool's next stop is the read of the answer.
    ASSERT_TRUE(waitUntilBlockedIn(pid, SYS_recvfrom)) << "the tool is not waiting for the daemon's answer";
    // The gateway key is no secret and may still be there.
    expectNoneInMemory(pid, privateKeyForms(), bytesOfHex(bob.publicWire));
    stopProcess(pid, 0ms);
}

TEST_F(KeyInMemory, NoFormOfThePrivateKeyIsLeftWhilePubkeyWaitsToWrite) {
    // The key arrives on standard input; standard output is a pipe already
    // full, so that the tool blocks on writing the public key.
    auto in = openPipe();
    auto out = openPipe();
    ASSERT_TRUE(in && out);
    const std::string input = alice.privateText + "\n";
    ASSERT_EQ(::write(in->write.get(), input.data(), input.size()), static_cast<ssize_t>(input.size()));
    in->write.reset();
    const int flags = ::fcntl(out->write.get(), F_GETFL);
    ASSERT_EQ(::fcntl(out->write.get(), F_SETFL, flags | O_NONBLOCK), 0);
    const std::string filler(65536, 'f');
    while (::write(out->write.get(), filler.data(), filler.size()) > 0 || ::write(out->write.get(), "f", 1) > 0) {
    }
    ASSERT_EQ(::fcntl(out->write.get(), F_SETFL, flags), 0);
    Fd null = openNullDevice();
    const pid_t pid = spawnProgram(DIVUROZ_BINARY, {"pubkey"},
                                   {.in = in->read.get(), .out = out->write.get(), .err = null.get()});

    ASSERT_TRUE(waitUntilBlockedIn(pid, SYS_write)) << "the tool is not blocked writing the public key";
    expectNoneInMemory(pid, privateKeyForms(), alice.publicText);
    stopProcess(pid, 0ms);
}

// The daemon's get reply holds the interface's private key and a peer's
// preshared key: both are gone from the reply buffer once read, while the
// tool waits for the rest of the reply; so is the copy of a secret line
// that arrived in two reads and was moved to the front of the buffer in
// between.
TEST_F(KeyInMemory, NoSecretOfTheDaemonsReplyIsLeftWhileShowWaitsForMore) {
    // A line still coming ends the part of the reply that has arrived.
    const std::string coming = "endpoint=192.0.2.1:518";
    const std::string peer = "public_key=" + bob.publicWire + "\npreshared_key=" + sharedSecretWire + "\n";
    const struct {
        std::string title;
        std::vector<std::string> chunks;  // each arrives in a read of its own
    } rows[] = {
        {"whole lines", {"private_key=" + alice.privateWire + "\nlisten_port=51820\n" + peer + coming}},
        // The tool waits with a secret line the last it checked.
        {"the private key last", {"private_key=" + alice.privateWire + "\n" + coming}},
        {"the preshared key last", {peer + coming}},
        // A secret at the level where it is ignored is wiped all the same.
        {"secrets at the other level",
         {"preshared_key=" + sharedSecretWire + "\npublic_key=" + bob.publicWire +
          "\nprivate_key=" + alice.privateWire + "\n" + coming}},
        // The first read ends inside the private key, which is moved to the
        // front; the reads after it are too short to overwrite its old place.
        {"a secret line in two reads",
         {"listen_port=51820\nprivate_key=" + alice.privateWire.substr(0, 60), alice.privateWire.substr(60) + "\n",
          coming}},
    };
    std::vector<SecretForm> secrets = privateKeyForms();
    secrets.push_back({"the preshared key's raw bytes", bytesOfHex(sharedSecretWire)});
    secrets.push_back({"the preshared key's wire form", sharedSecretWire});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        FakeDaemon daemon("/run/wireguard/wg0.sock", {.chunks = row.chunks, .ending = FakeDaemon::Ending::StayOpen});
        RunningTool tool({"show", "wg0"}, {.closeStdin = true, .timeout = 20s});
        EXPECT_EQ(daemon.request(), "get=1\n\n");
        // The line still coming is in the tool's memory once its read of
        // that part has returned; blocked in a read after that, it waits for
        // more.
        ASSERT_TRUE(waitUntilInMemory(tool.pid(), coming)) << "the tool has not read the reply";
        ASSERT_TRUE(waitUntilBlockedIn(tool.pid(), SYS_recvfrom)) << "the tool is not waiting for the rest";
        // A sanitizer build keeps pieces of the lines it checks in the
        // reader's own frame, which is live while it waits: only the stack
        // of a build without one is held to this.
        expectNoneInMemory(tool.pid(), secrets, coming, !sanitizerBuild);
    }
}

}  // namespace
