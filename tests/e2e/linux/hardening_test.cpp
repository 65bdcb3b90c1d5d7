// Hostile daemons and the private key: messages carrying control bytes from
// outside the tool, and the key's copies in memory while set waits for its
// answer. hardening_test.cpp has the hostile callers.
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

// ---- The error line stays one line ------------------------------------------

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
        {"a set reply with LF, CR, ESC, DEL and NUL",
         setTo("192.0.2.1:51820"),
         std::string("errno=1\nforged\r\x1b[2J\x7f") + '\0' + "z",
         std::nullopt,
         "",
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
        {"a set endpoint argument with a tab",
         setTo("192.0.2.1\t51820"),
         std::nullopt,
         std::nullopt,
         "",
         "address 192.0.2.1\\t51820: missing port in address"},
        {"UTF-8 and a backslash stay as they are",
         setTo("gatew\xC3\xA4y\\"),
         std::nullopt,
         std::nullopt,
         "",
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

// ---- No copy of the private key while set waits ------------------------------

// The number of the system call that the process is blocked in, or -1.
long blockedInSyscall(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    if (!(file >> number)) return -1;
    return number;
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
    const auto deadline = Clock::now() + 10s;
    while (blockedInSyscall(pid) != SYS_recvfrom && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(blockedInSyscall(pid), SYS_recvfrom) << "the tool is not waiting for the daemon's answer";

    const std::string forms[] = {bytesOfHex(alice.privateWire), alice.privateText, alice.privateWire};
    const char* names[] = {"raw", "text form", "wire form"};
    std::size_t scanned = 0;
    for (const Region& region : writableMemory(pid)) {
        scanned += region.bytes.size();
        for (int i = 0; i < 3; ++i) {
            const auto at = region.bytes.find(forms[i]);
            EXPECT_EQ(at, std::string::npos) << "a copy of the private key's " << names[i] << " at offset " << at
                                             << " of " << region.mapping;
        }
    }
    EXPECT_GT(scanned, 0u);
    // The gateway key is no secret and may still be there: it shows that the
    // scan sees the tool's memory at all.
    bool gatewaySeen = false;
    for (const Region& region : writableMemory(pid)) {
        gatewaySeen = gatewaySeen || region.bytes.find(bytesOfHex(bob.publicWire)) != std::string::npos;
    }
    EXPECT_TRUE(gatewaySeen) << "the scan found not even the gateway key";
    stopProcess(pid, 0ms);
}

}  // namespace
