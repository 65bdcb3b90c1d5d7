// The Linux part of the test harness: the namespace, the daemons and the
// inotify watch. harness_test.cpp tests the portable part.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <net/if.h>
#include <netdb.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "daemons.hpp"
#include "fd.hpp"
#include "files.hpp"
#include "fixtures.hpp"
#include "linux/real_daemon.hpp"
#include "linux/test_namespace.hpp"
#include "open_watch.hpp"
#include "process.hpp"

using namespace e2e;
using fixtures::socketDir;

namespace {

// The result follows readdir's order, which is unspecified, so only a comparison with an empty
// list, as below, is independent of it. A failed opendir also gives an empty list.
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

std::string ipv4Of(const char* host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    // Returning at once leaks nothing, because a failed getaddrinfo hands over no list. On success
    // the address is copied into `text` before the list is freed.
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
    EXPECT_EQ(dir.st_mode & 07777, 0755u);
    EXPECT_EQ(entriesOf(socketDir), std::vector<std::string>{});

    Fd sock(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ifreq lo{};
    // The structure starts zeroed and at most IFNAMSIZ - 1 bytes are copied, so the name stays
    // terminated whatever its length.
    std::strncpy(lo.ifr_name, "lo", IFNAMSIZ - 1);
    ASSERT_EQ(::ioctl(sock.get(), SIOCGIFFLAGS, &lo), 0);
    EXPECT_TRUE(lo.ifr_flags & IFF_UP);

    setHosts("192.0.2.7 gateway.test\n");
    EXPECT_EQ(ipv4Of("gateway.test"), "192.0.2.7");
    // Emptying the hosts text must make the lookup fail. An answer here would mean that names
    // reach a resolver outside the namespace.
    setHosts("");
    EXPECT_EQ(ipv4Of("gateway.test"), "") << "DNS must fail locally";
}

TEST_F(Harness, FakeDaemonServesItsScriptAndSeesTheClientClose) {
    const std::vector<std::string> chunks = {"listen_port=1\n", "errno=0\n", "\n"};
    FakeDaemon daemon("/run/wireguard/wg0.sock",
                      {.chunks = chunks, .pause = std::chrono::milliseconds(100), .ending = FakeDaemon::Ending::StayOpen});
    EXPECT_FALSE(daemon.wasContacted());

    Fd client = connectUnix(daemon.path());
    ASSERT_TRUE(client) << std::strerror(errno);
    EXPECT_TRUE(daemon.wasContacted());
    // MSG_NOSIGNAL turns a vanished daemon into a failed assertion; without it SIGPIPE would end
    // the whole test program. The 7 bytes are "get=1" and two line feeds.
    ASSERT_EQ(::send(client.get(), "get=1\n\n", 7, MSG_NOSIGNAL), 7);
    std::size_t expected = 0;
    for (const auto& chunk : chunks) expected += chunk.size();
    std::vector<std::string> reads;
    std::string reply;
    // Counts up to 23 bytes in place of waiting for the end of the stream, which a StayOpen daemon
    // does not send.
    while (reply.size() < expected) {
        char buffer[256];
        const ssize_t got = ::recv(client.get(), buffer, sizeof buffer, 0);
        ASSERT_GT(got, 0);
        // recv adds no terminator, so the string is built from the count it returned.
        reads.emplace_back(buffer, static_cast<std::size_t>(got));
        reply += reads.back();
    }
    EXPECT_EQ(reads, chunks);
    EXPECT_EQ(daemon.request(), "get=1\n\n");

    // The close has to come before the wait, which would otherwise have nothing to see. All three
    // chunks were read by then, hence the count of 3.
    client.reset();
    EXPECT_TRUE(daemon.waitForClientClose());
    EXPECT_EQ(daemon.chunksSentWhenClientClosed(), 3u);

    const std::string dead = "/run/wireguard/dead.sock";
    createDeadSocket(dead);
    EXPECT_FALSE(connectUnix(dead));
    EXPECT_EQ(errno, ECONNREFUSED);
}

TEST(HarnessLinux, OpenWatchSeesAnOpen) {
    TempDir dir;
    const std::string path = dir.write("f", "");
    OpenWatch watch(path);
    // The baseline: without it, a watch that always reports an open would pass the check after the
    // real one.
    EXPECT_FALSE(watch.opened());
    Fd opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(watch.opened());
}

class HarnessRealDaemon : public RealDaemonTest {};

TEST_F(HarnessRealDaemon, ExchangeGetsACompleteReply) {
    pid_t pid;
    {
        RealDaemon daemon("wg0");
        pid = daemon.pid();
        EXPECT_GT(pid, 0);
        const std::string reply = daemon.exchange("get=1\n\n");
        EXPECT_TRUE(reply.ends_with("errno=0\n\n")) << printable(reply);
    }
    // The inner block has ended, so the daemon's destructor has run. Signal 0 only probes, and
    // ESRCH excludes even an unreaped zombie.
    EXPECT_EQ(::kill(pid, 0), -1) << "wireguard-go still runs";
    EXPECT_EQ(errno, ESRCH);
}

}  // namespace
