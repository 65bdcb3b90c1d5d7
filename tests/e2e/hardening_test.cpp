// Hostile callers and daemons: standard streams handed over in non-blocking
// mode, messages carrying control bytes from outside the tool, and the
// private key's copies in memory while set waits for its answer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
#include "outcomes.hpp"
#include "process.hpp"
#include "test_namespace.hpp"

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

void setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) throw std::runtime_error("fcntl O_NONBLOCK");
}

bool isNonBlocking(int fd) { return (::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

// Writes into a non-blocking pipe until it holds no more; returns how much.
std::size_t fillPipe(int fd) {
    const std::string chunk(65536, 'f');
    std::size_t total = 0;
    for (;;) {
        const ssize_t put = ::write(fd, chunk.data(), chunk.size());
        if (put > 0) {
            total += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A pipe takes a partial write of less than a page once nearly
            // full: keep going byte by byte until even one byte is refused.
            if (::write(fd, "f", 1) == 1) {
                ++total;
                continue;
            }
            return total;
        }
        throw std::runtime_error("filling a pipe failed");
    }
}

// Everything until the end of the data, in blocking mode or not.
std::string drain(int fd) {
    std::string all;
    char buffer[65536];
    const auto deadline = Clock::now() + 20s;
    while (Clock::now() < deadline) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            all.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            return all;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            std::this_thread::sleep_for(1ms);
        } else if (errno != EINTR) {
            throw std::runtime_error("reading a pipe failed");
        }
    }
    throw std::runtime_error("the pipe did not end in time");
}

// Whether the process has not ended yet (it is not reaped here).
bool running(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// The exit status, or -1 when the process was ended by a signal or did not
// end in time (then it is killed).
int waitForExit(pid_t pid, std::chrono::milliseconds timeout = 20s) {
    const auto deadline = Clock::now() + timeout;
    while (running(pid) && Clock::now() < deadline) std::this_thread::sleep_for(2ms);
    if (running(pid)) {
        stopProcess(pid, 0ms);
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Fd devNull() { return Fd(::open("/dev/null", O_RDWR | O_CLOEXEC)); }

// ---- Non-blocking standard streams ----------------------------------------

class NonBlockingStreams : public IsolatedWhenRootTest {};

TEST_F(NonBlockingStreams, PubkeyWaitsForAKeyThatArrivesLate) {
    auto in = openPipe();
    auto out = openPipe();
    ASSERT_TRUE(in && out);
    setNonBlocking(in->read.get());
    Fd null = devNull();
    const pid_t pid = spawnProgram(DIVUROZ_BINARY, {"pubkey"},
                                   {.in = in->read.get(), .out = out->write.get(), .err = null.get()});
    out->write.reset();
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(running(pid)) << "pubkey gave up on an empty non-blocking standard input";
    const std::string key = alice.privateText + "\n";
    ASSERT_EQ(::write(in->write.get(), key.data(), key.size()), static_cast<ssize_t>(key.size()));
    in->write.reset();
    const std::string printed = drain(out->read.get());
    EXPECT_EQ(waitForExit(pid), 0);
    EXPECT_EQ(printed, alice.publicText + "\n");
    EXPECT_TRUE(isNonBlocking(in->read.get())) << "the caller's descriptor flags were changed";
}

TEST_F(NonBlockingStreams, KeyLineAndErrorLineWaitForAFullPipeToBeDrained) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool intoStderr;
        int status;
    } cases[] = {
        {"genkey into a full standard output", {"genkey"}, false, 0},
        {"an error line into a full standard error", {"genkeys"}, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto full = openPipe();
        ASSERT_TRUE(full);
        setNonBlocking(full->write.get());
        const std::size_t filler = fillPipe(full->write.get());
        Fd null = devNull();
        const int fullEnd = full->write.get();
        const pid_t pid = spawnProgram(DIVUROZ_BINARY, c.args,
                                       {.in = null.get(), .out = c.intoStderr ? null.get() : fullEnd,
                                        .err = c.intoStderr ? fullEnd : null.get()});
        full->write.reset();
        std::this_thread::sleep_for(200ms);
        EXPECT_TRUE(running(pid)) << "the tool did not wait for the full pipe";
        setNonBlocking(full->read.get());
        const std::string all = drain(full->read.get());
        EXPECT_EQ(waitForExit(pid), c.status);
        ASSERT_GE(all.size(), filler);
        EXPECT_EQ(all.find_first_not_of('f'), filler);
        const std::string line = all.substr(filler);
        if (c.intoStderr) {
            EXPECT_EQ(line, errorLine("unsupported operation"));
        } else {
            ASSERT_EQ(line.size(), 45u) << printable(line);
            EXPECT_EQ(line[43], '=');
            EXPECT_EQ(line[44], '\n');
        }
    }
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
    Fd null = devNull();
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
