// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The Linux part of the test harness: the namespace, the daemons, the inotify
// watch, the connect tracer and the descriptor audit. harness_process_test.cpp
// tests the portable part.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "daemons.hpp"
#include "fd.hpp"
#include "files.hpp"
#include "fixtures.hpp"
#include "linux/connect_trace.hpp"
#include "linux/descriptor_audit.hpp"
#include "linux/real_daemon.hpp"
#include "linux/test_namespace.hpp"
#include "open_watch.hpp"
#include "process.hpp"

using namespace e2e;
using fixtures::socketDir;

namespace {

// An unreadable or absent directory gives the same empty list as an empty one, so a caller that
// expects emptiness must first show that the directory exists, as the namespace test does with
// stat.
std::vector<std::string> entriesOf(const char* dir) {
    std::vector<std::string> names;
    if (DIR* stream = ::opendir(dir)) {
        while (const dirent* entry = ::readdir(stream)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(stream);
    }
    return names;
}

// Asks the system resolver from this process and gives the first IPv4 address in dotted form.
// Every resolver failure becomes "", so the caller cannot tell an unknown name from another lookup
// error.
std::string ipv4Of(const char* host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0) return "";
    char text[INET_ADDRSTRLEN] = "";
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    ::freeaddrinfo(found);
    return text;
}

class Harness : public NamespaceTest {};

TEST_F(Harness, NamespaceHasFreshRunLoopbackAndOwnHosts) {
    struct statfs run {};
    ASSERT_EQ(::statfs("/run", &run), 0);
    EXPECT_EQ(run.f_type, static_cast<decltype(run.f_type)>(TMPFS_MAGIC));
    struct stat dir {};
    ASSERT_EQ(::stat(socketDir, &dir), 0);
    EXPECT_TRUE(S_ISDIR(dir.st_mode));
    // The mask keeps the permission bits along with setuid, setgid and sticky, and drops the file
    // type: 040755 & 07777 is 0755.
    EXPECT_EQ(dir.st_mode & 07777, 0755u);
    EXPECT_EQ(entriesOf(socketDir), std::vector<std::string>{});

    // SIOCGIFFLAGS needs some socket as its handle. This one is neither bound nor connected and
    // sends nothing.
    Fd sock(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ifreq lo{};
    std::strncpy(lo.ifr_name, "lo", IFNAMSIZ - 1);
    ASSERT_EQ(::ioctl(sock.get(), SIOCGIFFLAGS, &lo), 0);
    // Linux creates a network namespace with its loopback interface down, so the flag shows that
    // the setup has brought it up.
    EXPECT_TRUE(lo.ifr_flags & IFF_UP);

    setHosts("192.0.2.7 gateway.test\n");
    EXPECT_EQ(ipv4Of("gateway.test"), "192.0.2.7");
    // The same name must stop resolving once its line is gone. That shows that the address above
    // came from the hosts text and that no other source answers for it.
    setHosts("");
    EXPECT_EQ(ipv4Of("gateway.test"), "") << "DNS must fail locally";
}

TEST_F(Harness, FakeDaemonServesItsScriptAndSeesTheClientClose) {
    const std::vector<std::string> chunks = {"listen_port=1\n", "errno=0\n", "\n"};
    // The pause keeps the three chunks from merging into one read at the client. With StayOpen the
    // daemon leaves closing to the client, which the end of this test relies on.
    FakeDaemon daemon(
        "/run/wireguard/wg0.sock",
        {.chunks = chunks, .pause = std::chrono::milliseconds(100), .ending = FakeDaemon::Ending::StayOpen});
    EXPECT_FALSE(daemon.wasContacted());

    Fd client = connectUnix(daemon.path());
    ASSERT_TRUE(client) << std::strerror(errno);
    // Checked before anything is sent: a bare connection already counts as contact. Tests that
    // expect no contact depend on that.
    EXPECT_TRUE(daemon.wasContacted());
    ASSERT_EQ(::send(client.get(), "get=1\n\n", 7, MSG_NOSIGNAL), 7);
    // The total is 14 + 8 + 1 = 23 bytes. The loop below has to stop on this count, because a
    // daemon that stays open gives no end of stream to stop on.
    std::size_t expected = 0;
    for (const auto& chunk : chunks) expected += chunk.size();
    std::vector<std::string> reads;
    std::string reply;
    while (reply.size() < expected) {
        char buffer[256];
        const ssize_t got = ::recv(client.get(), buffer, sizeof buffer, 0);
        // Neither an early close (0) nor an error (-1) would bring the reply nearer to its
        // expected size, so the test has to leave here or it would loop for ever.
        ASSERT_GT(got, 0);
        reads.emplace_back(buffer, static_cast<std::size_t>(got));
        reply += reads.back();
    }
    // The list of reads is compared, not the joined text: "listen_port=1\nerrno=0\n" arriving in
    // one read would make the same reply but fail here.
    EXPECT_EQ(reads, chunks);
    EXPECT_EQ(daemon.request(), "get=1\n\n");

    client.reset();
    EXPECT_TRUE(daemon.waitForClientClose());
    EXPECT_EQ(daemon.chunksSentWhenClientClosed(), 3u);

    const std::string dead = "/run/wireguard/dead.sock";
    createDeadSocket(dead);
    // The socket file exists but nobody listens on it. Linux answers that with ECONNREFUSED,
    // whereas an absent file would give ENOENT, so the errno check also shows that the file was
    // made.
    EXPECT_FALSE(connectUnix(dead));
    EXPECT_EQ(errno, ECONNREFUSED);
}

TEST(HarnessLinux, OpenWatchSeesAnOpen) {
    TempDir dir;
    const std::string path = dir.write("f", "");
    OpenWatch watch(path);
    // The file was written before the watch began, so its creation must not count as an open.
    EXPECT_FALSE(watch.opened());
    Fd opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(watch.opened());
}

class HarnessRealDaemon : public RealDaemonTest {};

TEST_F(HarnessRealDaemon, ExchangeGetsACompleteReply) {
    // Declared outside the block so that the number outlives the daemon object, whose destructor
    // has to end the process.
    pid_t pid;
    {
        RealDaemon daemon("wg0");
        pid = daemon.pid();
        EXPECT_GT(pid, 0);
        const std::string reply = daemon.exchange("get=1\n\n");
        EXPECT_TRUE(reply.ends_with("errno=0\n\n")) << printable(reply);
    }
    // Signal 0 delivers nothing and only asks whether the process exists. A zombie still exists,
    // so ESRCH means that the daemon was reaped as well as stopped.
    EXPECT_EQ(::kill(pid, 0), -1) << "wireguard-go still runs";
    EXPECT_EQ(errno, ESRCH);
}

// ---- the connect tracer ------------------------------------------------------------

class HarnessConnectTrace : public NamespaceTest {};

// A listening socket polls readable when a connection waits to be accepted. A timeout (0) and a
// poll error (-1) both give false, and a wait of 0 ms only looks at the present state.
bool readableWithin(int fd, std::chrono::milliseconds wait) {
    pollfd readable{fd, POLLIN, 0};
    return ::poll(&readable, 1, static_cast<int>(wait.count())) == 1;
}

TEST_F(HarnessConnectTrace, HoldsTheToolBeforeItsConnectAndRightAfterIt) {
    const std::string path = std::string(socketDir) + "/wg0.sock";
    // On Linux a Unix socket with backlog 0 still queues one connection. The test's own connection
    // takes that place, so the tool's connect has to wait in the kernel until the tracer is
    // attached.
    const Listener listener(path, 0);
    const Fd queued = connectUnix(path);  // fills the backlog
    ASSERT_TRUE(queued) << std::strerror(errno);
    RunningTool tool({"show", "wg0"}, {.closeStdin = true, .timeout = std::chrono::seconds(20)});
    ConnectTrace trace(tool.pid());
    if (!trace.attached()) return skipOrFail(trace.failure());
    // This must follow the attach. Room in the queue any earlier would let the tool connect before
    // anyone could stop it.
    const Fd first = listener.accept();  // room in the backlog: the tool's connect can go through

    ASSERT_TRUE(trace.stopAt(ConnectTrace::Moment::Entering)) << trace.failure();
    // The 100 ms give a connection time to show up if the tool were not really held; an immediate
    // look could pass by luck.
    EXPECT_FALSE(readableWithin(listener.fd.get(), std::chrono::milliseconds(100))) << "connected while held";

    ASSERT_TRUE(trace.stopAt(ConnectTrace::Moment::Connected)) << trace.failure();
    // No waiting is allowed here: once the tool's connect has returned, its connection must
    // already be in the queue.
    ASSERT_TRUE(readableWithin(listener.fd.get(), std::chrono::milliseconds(0))) << "no connection waiting";
    Fd connection = listener.accept();
    char byte;
    // The tool is stopped, so a blocking read could hang. EAGAIN means an open connection without
    // data; a closed one would return 0 instead.
    EXPECT_EQ(::recv(connection.get(), &byte, 1, MSG_DONTWAIT), -1) << "wrote while held";
    EXPECT_EQ(errno, EAGAIN);

    // Let go, the tool writes its request, and ends once the connection does.
    trace.detach();
    std::string request(7, '\0');
    EXPECT_EQ(::recv(connection.get(), request.data(), request.size(), MSG_WAITALL), 7);
    EXPECT_EQ(request, "get=1\n\n");
    // The tool has its request out and waits for a reply, so the connection must close before
    // finish(), or the run would last until its timeout.
    connection.reset();
    const RunResult result = tool.finish();
    EXPECT_FALSE(result.timedOut) << result;
    EXPECT_EQ(result.signal, 0) << result;
}

TEST_F(HarnessConnectTrace, ReportsAProgramThatEndsWithoutConnecting) {
    auto input = openPipe();
    ASSERT_TRUE(input);
    // pubkey connects nowhere; it waits for its input while the trace is set
    // up. It ends traced, where LeakSanitizer cannot work: a sanitizer build
    // must not look for leaks here.
    RunningProgram tool("/usr/bin/env", {"ASAN_OPTIONS=detect_leaks=0", DIVUROZ_BINARY, "pubkey"},
                        {.stdinFd = input->read.get(), .timeout = std::chrono::seconds(20)});
    ConnectTrace trace(tool.pid());
    if (!trace.attached()) return skipOrFail(trace.failure());
    const std::string key = fixtures::alice.privateText + "\n";
    ASSERT_EQ(::write(input->write.get(), key.data(), key.size()), static_cast<ssize_t>(key.size()));
    // Closing the last write end gives the tool the end of its input after the key line, so it
    // cannot stay waiting for more.
    input->write.reset();

    EXPECT_FALSE(trace.stopAt(ConnectTrace::Moment::Entering));
    EXPECT_EQ(trace.failure(), "the process ended before it got there");
    // Left for its parent to reap, with its outcome.
    const RunResult result = tool.finish();
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, fixtures::alice.publicText + "\n") << result;
}

// ---- the descriptor audit ------------------------------------------------------------

struct AuditCase {
    std::string name;
    std::vector<std::string> calls;  // trace lines after the process id
    // Passed on to the auditor. When true, opening a descriptor is itself the fault, even in a
    // trace that is otherwise in order.
    bool needsNoDescriptor;
    std::string fault;  // a piece of the one fault expected, "" for none
};

// A set command as it should go: key file, socket directory, connection,
// released in reverse, then the error line.
const std::vector<std::string> cleanSet = {
    "openat(AT_FDCWD, \"/etc/ld.so.cache\", O_RDONLY|O_CLOEXEC) = 3",
    "close(3) = 0",
    "openat(AT_FDCWD, \"/k\", O_RDONLY|O_CLOEXEC) = 3",
    "openat(AT_FDCWD, \"/var/run/wireguard\", O_RDONLY|O_NONBLOCK|O_CLOEXEC|O_DIRECTORY) = 4",
    "socket(AF_UNIX, SOCK_STREAM|SOCK_CLOEXEC, 0) = 5",
    "connect(5, {sa_family=AF_UNIX, sun_path=\"/var/run/wireguard/wg0.sock\"}, 110) = 0",
    "close(5) = 0",
    "close(4) = 0",
    "close(3) = 0",
    "write(2, \"Divuroz ErirEdadu: read: uapi: errno=1\\n\", 39) = 39",
    "exit_group(1) = ?",
};

// `calls` with the line at `index` replaced by `lines` (by none: dropped).
std::vector<std::string> replaced(std::vector<std::string> calls, std::size_t index,
                                  const std::vector<std::string>& lines) {
    // erase returns the position after the removed line, which is where the new lines belong. The
    // index must name an existing line. `calls` is a copy, so cleanSet stays as it is for the
    // other rows.
    const auto at = calls.erase(calls.begin() + static_cast<std::ptrdiff_t>(index));
    calls.insert(at, lines.begin(), lines.end());
    return calls;
}

std::string traceOf(const std::vector<std::string>& calls, const std::string& pid = "100") {
    std::string trace;
    for (const auto& call : calls) trace += pid + " " + call + "\n";
    return trace;
}

TEST(HarnessDescriptorAudit, FindsEachBrokenRule) {
    const std::string keyWithoutFlag = "openat(AT_FDCWD, \"/k\", O_RDONLY) = 3";
    const AuditCase cases[] = {
        {"as it should go", cleanSet, false, ""},
        {"flag missing", replaced(cleanSet, 2, {keyWithoutFlag}), false, "opened without close-on-exec: "},
        {"flag set by the very next call", replaced(cleanSet, 2, {keyWithoutFlag, "fcntl(3, F_SETFD, FD_CLOEXEC) = 0"}),
         false, ""},
        {"flag cleared", replaced(cleanSet, 3, {cleanSet[3], "fcntl(4, F_SETFD, 0) = 0"}), false,
         "cleared close-on-exec: "},
        {"error line written with the key file open",
         replaced(replaced(cleanSet, 9, {cleanSet[9], cleanSet[8]}), 8, {}), false,
         "descriptor 3 still open when the error line was written"},
        {"key file never closed", replaced(replaced(cleanSet, 9, {}), 8, {}), false, "descriptor 3 still open at exit"},
        {"key file released first", replaced(replaced(cleanSet, 8, {cleanSet[6]}), 6, {cleanSet[8]}), false,
         "released the key file before the socket directory acquired after it"},
        {"closed twice", replaced(cleanSet, 9, {"close(3) = 0", cleanSet[9]}), false,
         "closed a descriptor that was not open: "},
        {"a descriptor where none is needed", cleanSet, true, "opened although the command needs no descriptor: "},
        {"no exit", replaced(cleanSet, 10, {}), false, "the trace has no exit"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const Audit audit = auditDescriptors(traceOf(row.calls), "/k", row.needsNoDescriptor);
        if (row.fault.empty()) {
            EXPECT_EQ(audit.faults, std::vector<std::string>{});
            // A row without faults must also name what was acquired, in order, or an auditor that
            // recognised nothing would pass. The loader's cache file is opened and closed too but
            // is not listed.
            EXPECT_EQ(resourceNames(audit.resources), "key file, socket directory, connection");
            EXPECT_TRUE(audit.errorLineWritten);
            EXPECT_TRUE(audit.exited);
        } else {
            ASSERT_FALSE(audit.faults.empty());
            EXPECT_NE(audit.faults[0].find(row.fault), std::string::npos) << audit.faults[0];
        }
    }
    const Audit twoProcesses = auditDescriptors(traceOf(cleanSet) + traceOf({"close(3) = 0"}, "101"), "/k", false);
    ASSERT_FALSE(twoProcesses.faults.empty());
    // The second process is looked for in the last fault, because its close(3) may already have
    // caused one of its own.
    EXPECT_NE(twoProcesses.faults.back().find("the trace shows 2 processes or threads"), std::string::npos);
}

TEST(HarnessDescriptorAudit, ReadsWhatStraceWrites) {
    const std::string strace = findExecutable("strace");
    if (strace.empty()) return skipOrFail("strace is not installed (Debian package strace)");
    // cat opens the file it copies without close-on-exec.
    TempDir dir;
    const std::string file = dir.write("copied", "content\n");
    const std::string log = dir.path() + "/trace";
    const RunResult result = runUnderDescriptorTrace(strace, log, findExecutable("cat"), {file});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, "content\n") << result;
    std::ifstream traceFile(log);
    const std::string trace{std::istreambuf_iterator<char>(traceFile), std::istreambuf_iterator<char>()};
    const Audit audit = auditDescriptors(trace, "", false);
    EXPECT_TRUE(audit.exited) << trace;
    // Searches all faults, since cat and its loader may cause others first. The quotes around the
    // path make the whole file name match, as strace prints it.
    EXPECT_NE(std::ranges::find_if(audit.faults,
                                   [&](const std::string& fault) {
                                       return fault.starts_with("opened without close-on-exec: ") &&
                                              fault.find('"' + file + '"') != std::string::npos;
                                   }),
              audit.faults.end())
        << trace;
}

}  // namespace
