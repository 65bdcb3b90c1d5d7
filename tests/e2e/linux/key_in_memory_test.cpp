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
#include "linux/test_namespace.hpp"
#include "outcomes.hpp"
#include "process.hpp"

using namespace e2e;
using namespace fixtures;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

std::string bytesOfHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// The number of the system call that the process is blocked in, or -1.
long blockedInSyscall(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    if (!(file >> number)) return -1;
    return number;
}

// Waits until the process is blocked in the system call `number`.
bool waitUntilBlockedIn(pid_t pid, long number) {
    const auto deadline = Clock::now() + 10s;
    while (blockedInSyscall(pid) != number && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
    return blockedInSyscall(pid) == number;
}

struct Region {
    std::string mapping;  // its line in /proc/PID/maps
    std::string bytes;
};

// Every writable mapping of the process, read whole through /proc/PID/mem.
std::vector<Region> writableMemory(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    Fd mem(::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC));
    if (!maps || !mem) throw std::runtime_error("cannot read the tool's memory");
    std::vector<Region> regions;
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms;
        fields >> range >> perms;
        if (perms.size() < 2 || perms[1] != 'w') continue;
        const auto dash = range.find('-');
        const unsigned long start = std::stoul(range.substr(0, dash), nullptr, 16);
        const unsigned long end = std::stoul(range.substr(dash + 1), nullptr, 16);
        // Sanitizer runtimes reserve shadow memory of terabytes; the tool's
        // own data is never in a mapping that large.
        if (end - start > (256ul << 20)) continue;
        std::string bytes(end - start, '\0');
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::pread(mem.get(), bytes.data() + got, bytes.size() - got,
                                      static_cast<off_t>(start + got));
            if (n <= 0) break;  // [vvar] and the like cannot be read
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        regions.push_back({line, std::move(bytes)});
    }
    return regions;
}

// No form of alice's private key (raw, text, hex) in the writable memory of
// the process, where `shown` (bytes the process must hold at this point)
// is found: that shows that the scan sees its memory at all.
void expectNoFormOfThePrivateKey(pid_t pid, const std::string& shown) {
    const std::string forms[] = {bytesOfHex(alice.privateWire), alice.privateText, alice.privateWire};
    const char* names[] = {"raw", "text form", "wire form"};
    std::size_t scanned = 0;
    bool shownSeen = false;
    for (const Region& region : writableMemory(pid)) {
        scanned += region.bytes.size();
        for (int i = 0; i < 3; ++i) {
            const auto at = region.bytes.find(forms[i]);
            EXPECT_EQ(at, std::string::npos)
                << "a copy of the private key's " << names[i] << " at offset " << at << " of " << region.mapping;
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
    expectNoFormOfThePrivateKey(pid, bytesOfHex(bob.publicWire));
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
    expectNoFormOfThePrivateKey(pid, alice.publicText);
    stopProcess(pid, 0ms);
}

}  // namespace
