// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The show command's outcomes that need Linux: a system call stopped by a
// tracer, a socket directory the tool may not read, a stack of 64 KiB, a
// connection reset by the daemon, names from the namespace's hosts file,
// and wireguard-go. The rest of show is in sockets/show_test.cpp, on every
// system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "daemons.hpp"
#include "fd.hpp"
#include "fixtures.hpp"
#include "linux/connect_trace.hpp"
#include "linux/descriptor_audit.hpp"
#include "linux/real_daemon.hpp"
#include "linux/test_namespace.hpp"
#include "outcomes.hpp"
#include "process.hpp"
#include "socket_commands.hpp"
#include "socket_directory.hpp"

using namespace e2e;
using namespace fixtures;
using namespace std::chrono_literals;

namespace {

using Ending = FakeDaemon::Ending;

const std::string dir = socketDir;
const std::string& wg0 = wg0Socket;

RunResult showAsNobody(const std::string& name) {
    // A copy that the unprivileged user may surely execute.
    const std::string binary = std::string(scratchDir) + "/divuroz";
    if (!std::filesystem::exists(binary)) {
        std::filesystem::copy_file(DIVUROZ_BINARY, binary);
        ::chmod(binary.c_str(), 0755);
    }
    return runProgram(findExecutable("setpriv"),
                      {"--reuid=65534", "--regid=65534", "--clear-groups", "--", binary, "show", name},
                      {.timeout = 20s});
}

// ---- Lookup ------------------------------------------------------------------

class ShowLookup : public SocketDirectoryTest {};

TEST_F(ShowLookup, SocketRemovedBetweenListingAndConnectingIsNotFound) {
    const Listener listener(wg0, 0);
    const Fd queued = connectUnix(wg0);  // fills the backlog
    RunningTool tool({"show", "wg0"}, {.closeStdin = true, .timeout = 20s});
    ConnectTrace trace(tool.pid());
    if (!trace.attached()) {
        skipOrFail(trace.failure());
        return;
    }
    ASSERT_TRUE(trace.stopAt(ConnectTrace::Moment::Entering)) << trace.failure();
    ASSERT_EQ(::unlink(wg0.c_str()), 0) << std::strerror(errno);
    trace.detach();
    expectOutcome(tool.finish(), notFound);
}

struct DirectoryCase {
    std::string title;
    std::function<void()> arrange;  // after the live wg0.sock has been made
    bool asNobody;
    std::string error;
};

TEST_F(ShowLookup, SocketDirectoryThatCannotBeListedOrReached) {
    if (findExecutable("setpriv").empty()) {
        skipOrFail("setpriv is not installed: no way to run the tool as an unprivileged user");
        return;
    }
    const std::string readFailure = "open /var/run/wireguard: permission denied";
    const DirectoryCase rows[] = {
        {"directory missing", [] { std::filesystem::remove_all(dir); }, false, notFound},
        {"dangling symbolic link",
         [] {
             std::filesystem::remove_all(dir);
             ASSERT_EQ(::symlink("/run/no-such-directory", dir.c_str()), 0);
         },
         false, notFound},
        {"regular file",
         [] {
             std::filesystem::remove_all(dir);
             ASSERT_EQ(::close(::creat(dir.c_str(), 0644)), 0);
         },
         false, "open /var/run/wireguard: not a directory"},
        {"mode 0700, not ours", [] { ASSERT_EQ(::chmod(dir.c_str(), 0700), 0); }, true, readFailure},
        // The socket itself could be reached by its path, but is not looked for.
        {"mode 0711, searchable only, not ours", [] { ASSERT_EQ(::chmod(dir.c_str(), 0711), 0); }, true, readFailure},
        {"socket not writable by us", [] { ASSERT_EQ(::chmod(wg0.c_str(), 0755), 0); }, true,
         "dial unix /var/run/wireguard/wg0.sock: connect: permission denied"},
    };
    for (const DirectoryCase& row : rows) {
        SCOPED_TRACE(row.title);
        resetSocketDirectory();
        {
            FakeDaemon daemon(wg0, {.chunks = {"errno=0\n\n"}});
            ASSERT_EQ(::chmod(wg0.c_str(), 0777), 0);
            row.arrange();
            const RunResult result = row.asNobody ? showAsNobody("wg0") : show("wg0");
            expectOutcome(result, row.error);
            EXPECT_FALSE(daemon.wasContacted());
        }
        resetSocketDirectory();
    }
}

// ---- The get exchange ----------------------------------------------------------

class ShowReply : public SocketDirectoryTest {};

TEST_F(ShowReply, ReadsAndFailsWithItsErrorLineUnderA64KiBStack) {
    if (sanitizerBuild) GTEST_SKIP() << "AddressSanitizer keeps more of every frame on the stack than 64 KiB allow";
    // Replies whose endpoints are literals: looking a name up may take more
    // stack in the system's resolver than the tool itself does.
    const std::string peer = "public_key=" + bob.publicWire + "\nendpoint=198.51.100.7:51820\nallowed_ip=10.0.0.0/8\n";
    std::string many;
    for (int i = 0; i < 2000; ++i) many += peer;
    const struct {
        const char* title;
        std::string reply;
        std::string error;
    } rows[] = {
        {"a reply of 2,000 peers, longer than the reader's buffer",
         "private_key=" + alice.privateWire + "\n" + many + "errno=0\n\n", ""},
        {"a daemon error", many + "errno=5\n\n", "read: uapi: errno=5"},
        {"a malformed line", peer + "endpoint\n\n", "malformed reply line \"endpoint\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        FakeDaemon daemon(wg0, {.chunks = {row.reply}, .ending = Ending::Close});
        expectOutcome(show("wg0", {.stackLimit = 64 * 1024}), row.error);
    }
}

// Accepts one connection, peeks until the whole get request has arrived (so
// that it stays unread), sends `reply` and closes: closing with unread data
// resets the connection, and the client's next read fails.
RunResult showWithResetAfter(const std::string& reply, std::string& request) {
    const Listener listener(wg0, 1);
    RunningTool tool({"show", "wg0"}, {.closeStdin = true, .timeout = 20s});
    auto waitReadable = [](int fd) {
        pollfd readable{fd, POLLIN, 0};
        return ::poll(&readable, 1, 20'000) == 1;
    };
    if (waitReadable(listener.fd.get())) {
        Fd connection = listener.accept();
        char peeked[16];
        ssize_t got = 0;
        while (connection && waitReadable(connection.get())) {
            got = ::recv(connection.get(), peeked, sizeof peeked, MSG_PEEK);
            if (got <= 0 || static_cast<std::size_t>(got) >= getRequest.size()) break;
        }
        request.assign(peeked, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (connection) (void)::send(connection.get(), reply.data(), reply.size(), MSG_NOSIGNAL);
    }
    return tool.finish();
}

TEST_F(ShowReply, ConnectionResetIsAReadFailureUnlessTheReplyHasEnded) {
    const std::string reset = "read unix /var/run/wireguard/wg0.sock: connection reset by peer";
    const struct {
        std::string reply;
        std::string error;
    } rows[] = {
        {"errno=5", reset},  // outranks the daemon error of the line cut short
        {"listen_port=51820\n", reset},
        // A lone carriage return before the reset is an empty last line, not
        // the reply's ending empty line.
        {"\r", reset},
        {"errno=0\n\r", reset},
        {"errno=0\n\n", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(printable(row.reply));
        std::string request;
        expectOutcome(showWithResetAfter(row.reply, request), row.error);
        EXPECT_EQ(request, getRequest);
    }
}

TEST_F(ShowReply, WriteToAConnectionClosedByTheDaemonFailsWithoutSignal) {
    for (bool ignoreSigpipe : {false, true}) {
        SCOPED_TRACE(testing::Message() << "SIGPIPE ignored " << ignoreSigpipe);
        const StagedRun run = runWithConnectionClosedBeforeWrite(
            wg0, {"show", "wg0"}, {.closeStdin = true, .ignoreSigpipe = ignoreSigpipe, .timeout = 20s});
        if (!run.untraceable.empty()) return skipOrFail(run.untraceable);
        expectFailure(run.result, "write unix /var/run/wireguard/wg0.sock: broken pipe");
    }
}

TEST_F(ShowReply, ResolvesPeerEndpointNamesFromTheHostsFile) {
    setHosts("198.51.100.7 gw.test\n2001:db8::7 gw6.test\n");
    const std::string peer = "public_key=" + bob.publicWire + "\n";
    const struct {
        std::string reply;
        std::string errorStart;  // "" for success
    } rows[] = {
        {peer + "endpoint=gw.test:51820\nerrno=0\n\n", ""},
        {peer + "endpoint=gw6.test:51820\nerrno=0\n\n", ""},
        {peer + "endpoint=unknown.test:51820\nerrno=0\n\n", "lookup unknown.test"},
        {"endpoint=unknown.test:51820\n" + peer + "errno=0\n\n", ""},  // interface level: not examined
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(printable(row.reply));
        FakeDaemon daemon(wg0, {.chunks = {row.reply}});
        const RunResult result = show("wg0");
        if (row.errorStart.empty()) {
            expectSilentSuccess(result);
        } else {
            expectFailureBeginning(result, row.errorStart);
        }
    }
}

// ---- wireguard-go ----------------------------------------------------------------

class ShowRealDaemon : public RealDaemonTest {};

TEST_F(ShowRealDaemon, AcceptsFreshAndConfiguredInterfaces) {
    RealDaemon daemon("wg0");
    expectOutcome(show("wg0"), "");
    expectOutcome(show("wg1"), notFound);

    const std::string set = "set=1\n"
                            "private_key=" +
                            alice.privateWire +
                            "\n"
                            "listen_port=51820\n"
                            "replace_peers=true\n"
                            "public_key=" +
                            bob.publicWire +
                            "\n"
                            "endpoint=192.0.2.1:51820\n"
                            "persistent_keepalive_interval=25\n"
                            "allowed_ip=198.51.100.0/24\n"
                            "allowed_ip=2001:db8:1::/48\n"
                            "public_key=" +
                            sharedSecretWire +
                            "\n"
                            "endpoint=[2001:db8::2]:51820\n"
                            "persistent_keepalive_interval=25\n"
                            "allowed_ip=203.0.113.0/24\n"
                            "allowed_ip=2001:db8:2::/48\n"
                            "\n";
    ASSERT_EQ(daemon.exchange(set), "errno=0\n\n") << daemon.log();
    const std::string reply = daemon.exchange(getRequest);
    ASSERT_NE(reply.find("endpoint=[2001:db8::2]:51820\n"), std::string::npos) << printable(reply);
    ASSERT_NE(reply.find("allowed_ip=2001:db8:1::/48\n"), std::string::npos) << printable(reply);

    expectOutcome(show("wg0"), "");
    expectOutcome(show("wg1"), notFound);
}

}  // namespace
