// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The show command of the built binary: finding an interface's socket in
// /var/run/wireguard, the get exchange with the daemon behind it, and the
// outcomes that only a real connection shows, on every system (see
// support/socket_directory.hpp for where the directory is). What needs
// Linux is in linux/show_namespace_test.cpp. How reply lines are read and
// judged is covered from memory by tests/unit/reply_rules_test.cpp.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "daemons.hpp"
#include "files.hpp"
#include "fixtures.hpp"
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

// A socket whose path does not fit into a socket address: bound under a
// short name, then renamed.
void createDeadSocketAnyLength(const std::string& path) {
    const std::string shortPath = dir + "/renamed.sock";
    createDeadSocket(shortPath);
    ASSERT_EQ(::rename(shortPath.c_str(), path.c_str()), 0) << std::strerror(errno);
}

// ---- Lookup ------------------------------------------------------------------

class ShowLookup : public SocketDirectoryTest {};

enum class Kind { Live, Dead, Regular, Fifo, Directory, LinkToLiveSocket };

struct Entry {
    std::string name;
    Kind kind;
};

struct LookupCase {
    std::string title;
    std::vector<Entry> entries;  // created in this order
    std::string interfaceName;
    std::string chosen;  // the live entry that must be queried, if any
    std::string error;   // the error line, "" for success
};

// Rows whose outcome must not depend on the order of creation (and so on
// the order in which the directory lists its entries), once in each order.
std::vector<LookupCase> inBothOrders(const LookupCase& row) {
    LookupCase reversed = row;
    std::ranges::reverse(reversed.entries);
    reversed.title += " (created in reverse)";
    return {row, reversed};
}

// The room for a socket path, its NUL included: this system's sun_path
// (Linux's holds 108 bytes, macOS's 104); a build with DIVUROZ_MACOS_CHOICES
// keeps to macOS's 104.
constexpr std::size_t systemPathCapacity = sizeof(sockaddr_un{}.sun_path);
#if defined(DIVUROZ_MACOS_CHOICES)
constexpr std::size_t pathCapacity = 104;
#else
constexpr std::size_t pathCapacity = systemPathCapacity;
#endif

std::vector<LookupCase> lookupCases() {
    // The longest path that the tool can connect to.
    const std::string longest(pathCapacity - 1 - dir.size() - 1, 'n');
    std::vector<LookupCase> rows = {
        {"regular file wg0.sock", {{"wg0.sock", Kind::Regular}}, "wg0", "", notFound},
        {"symbolic link wg0.sock to a live socket", {{"wg0.sock", Kind::LinkToLiveSocket}}, "wg0", "", notFound},
        {"named pipe wg0.sock", {{"wg0.sock", Kind::Fifo}}, "wg0", "", notFound},
        {"directory wg0.sock", {{"wg0.sock", Kind::Directory}}, "wg0", "", notFound},
        {"wg0.sock.old does not serve wg0", {{"wg0.sock.old", Kind::Live}}, "wg0", "", notFound},
        {"wg0.sock.old serves wg0.sock", {{"wg0.sock.old", Kind::Live}}, "wg0.sock", "wg0.sock.old", ""},
        {"other letter case", {{"Wg0.sock", Kind::Live}}, "wg0", "", notFound},
        {"leading space kept", {{"wg0.sock", Kind::Live}}, " wg0", "", notFound},
        {"composed and decomposed e-acute differ", {{"wg\xc3\xa9.sock", Kind::Live}}, "wge\xcc\x81", "", notFound},
        {"slash into a subdirectory",
         {{"sub", Kind::Directory}, {"sub/wg0.sock", Kind::Live}},
         "sub/wg0",
         "",
         notFound},
        {"slash back into the directory", {{"wg0.sock", Kind::Live}}, "../wireguard/wg0", "", notFound},
        {"empty name selects .sock",
         {{"wg0.sock", Kind::Live}, {"sock", Kind::Live}, {".sock", Kind::Live}},
         "",
         ".sock",
         ""},
        {"empty name without a dot-only socket", {{"wg0.sock", Kind::Live}, {"sock", Kind::Live}}, "", "", notFound},
        {"dead socket",
         {{"wg0.sock", Kind::Dead}},
         "wg0",
         "",
         "dial unix /var/run/wireguard/wg0.sock: connect: connection refused"},
        {"socket at the longest path", {{longest, Kind::Live}}, longest, longest, ""},
        // A path cut to fit the address would reach the live socket.
        {"socket path too long",
         {{longest, Kind::Live}, {longest + "x.sock", Kind::Dead}},
         longest + "x",
         "",
         "dial unix " + dir + "/" + longest + "x.sock: connect: file name too long"},
    };
    if (namesMayBeAnyBytes()) {
        rows.push_back({"bytes that are not UTF-8", {{"\xff\xfe.sock", Kind::Live}}, "\xff\xfe", "\xff\xfe.sock", ""});
    }
    if (pathCapacity < systemPathCapacity) {
        // This system would connect to it, macOS could not.
        rows.push_back({"live socket one byte past the limit",
                        {{longest + "x", Kind::Live}},
                        longest + "x",
                        "",
                        "dial unix " + dir + "/" + longest + "x: connect: file name too long"});
    }
    for (const LookupCase& row : {
             LookupCase{"wg0 before wg0.sock", {{"wg0.sock", Kind::Live}, {"wg0", Kind::Live}}, "wg0", "wg0", ""},
             LookupCase{"dead wg0 before wg0.sock",
                        {{"wg0.sock", Kind::Live}, {"wg0", Kind::Dead}},
                        "wg0",
                        "",
                        "dial unix /var/run/wireguard/wg0: connect: connection refused"},
             LookupCase{"wg0. before wg0.sock", {{"wg0.sock", Kind::Live}, {"wg0.", Kind::Live}}, "wg0", "wg0.", ""},
             LookupCase{"wg0.a before wg0.sock", {{"wg0.sock", Kind::Live}, {"wg0.a", Kind::Live}}, "wg0", "wg0.a", ""},
             LookupCase{"wg0.ab before wg0.b", {{"wg0.b", Kind::Live}, {"wg0.ab", Kind::Live}}, "wg0", "wg0.ab", ""},
             // Compared as signed, 0xc3 would come before 'a' (the name is
             // UTF-8, as macOS's file system wants).
             LookupCase{"wg0.a before wg0.\\xc3\\xa9",
                        {{"wg0.\xc3\xa9", Kind::Live}, {"wg0.a", Kind::Live}},
                        "wg0",
                        "wg0.a",
                        ""},
         }) {
        for (LookupCase& ordered : inBothOrders(row)) rows.push_back(std::move(ordered));
    }
    return rows;
}

TEST_F(ShowLookup, ChoosesTheFirstSocketEntryByNameAndNothingElse) {
    const TempDir linkTargets;
    for (const LookupCase& row : lookupCases()) {
        SCOPED_TRACE(row.title);
        resetSocketDirectory();
        std::map<std::string, std::unique_ptr<FakeDaemon>> live;  // by entry name
        std::vector<std::unique_ptr<FakeDaemon>> elsewhere;      // targets of links
        for (const Entry& entry : row.entries) {
            const std::string path = dir + "/" + entry.name;
            const FakeDaemon::Script answer{.chunks = {"errno=0\n\n"}};
            switch (entry.kind) {
                case Kind::Live: live[entry.name] = std::make_unique<FakeDaemon>(path, answer); break;
                case Kind::Dead: createDeadSocketAnyLength(path); break;
                case Kind::Regular: ASSERT_EQ(::close(::creat(path.c_str(), 0644)), 0); break;
                case Kind::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
                case Kind::Directory: ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); break;
                case Kind::LinkToLiveSocket: {
                    const std::string target = linkTargets.path() + "/elsewhere-" + std::to_string(elsewhere.size()) +
                                               ".sock";
                    elsewhere.push_back(std::make_unique<FakeDaemon>(target, answer));
                    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
                    break;
                }
            }
        }

        expectOutcome(show(row.interfaceName), row.error);
        for (const auto& [name, daemon] : live) {
            EXPECT_EQ(daemon->wasContacted(), name == row.chosen) << printable(name);
            if (name == row.chosen) {
                EXPECT_EQ(daemon->request(), getRequest);
            }
        }
        for (const auto& daemon : elsewhere) EXPECT_FALSE(daemon->wasContacted()) << "the link was followed";
    }
    resetSocketDirectory();
}

// ---- The get exchange ----------------------------------------------------------

class ShowReply : public SocketDirectoryTest {};

struct ReplyCase {
    std::string title;
    std::vector<std::string> chunks;
    Ending ending;
    std::string error;  // "" for success
    // Chunks the tool must have read before it may close its end.
    std::size_t chunksNeeded;
};

TEST_F(ShowReply, SendsOnlyTheGetRequestAndJudgesTheReplyAsItArrives) {
    const std::string longLine = "x=" + std::string(65536 - 2, 'v');  // one byte over the limit
    const std::string tooLong = "reply line too long";
    const std::string daemonError = "read: uapi: errno=5";
    const ReplyCase rows[] = {
        {"daemon closes without sending", {}, Ending::Close, "", 0},
        {"errno=0, connection left open", {"errno=0\n\n"}, Ending::StayOpen, "", 1},
        {"errno=0, its empty line in a later read", {"errno=0\n", "\n"}, Ending::StayOpen, "", 2},
        {"split between errno= and 0", {"errno=", "0\n\n"}, Ending::HalfClose, "", 2},
        {"errno=5", {"errno=5\n\n"}, Ending::StayOpen, daemonError, 1},
        {"errno=5 split inside its key", {"err", "no=5\n", "\n"}, Ending::StayOpen, daemonError, 3},
        {"integer failure split inside its key",
         {"listen_po", "rt=abc\n", "errno=0\n\n"},
         Ending::StayOpen,
         "invalid integer \"abc\": invalid syntax",
         3},
        {"garbage after the empty line, left open", {"errno=0\n\nno equals sign\n==\n"}, Ending::StayOpen, "", 1},
        {"garbage in a later read", {"errno=0\n\n", "no equals sign\n"}, Ending::StayOpen, "", 1},
        {"valid partial reply, then the end",
         {"private_key=" + alice.privateWire + "\nlisten_port=51820\n", "fwmark=0"},
         Ending::Close,
         "",
         2},
        {"daemon error in a line cut by the end", {"errno=5"}, Ending::Close, daemonError, 1},
        {"over-long line in two reads",
         {longLine.substr(0, 40000), longLine.substr(40000) + "\n\n"},
         Ending::StayOpen,
         tooLong,
         2},
        {"over-long line, no line feed, left open", {longLine}, Ending::StayOpen, tooLong, 1},
    };
    for (const ReplyCase& row : rows) {
        SCOPED_TRACE(row.title);
        FakeDaemon daemon(wg0, {.chunks = row.chunks, .ending = row.ending});
        expectOutcome(show("wg0"), row.error);
        EXPECT_EQ(daemon.request(), getRequest);
        if (row.ending != Ending::Close) {
            // Closed, and not merely shut down for sending, only once done.
            EXPECT_TRUE(daemon.waitForClientClose());
            EXPECT_GE(daemon.chunksSentWhenClientClosed().value_or(0), row.chunksNeeded);
        }
        EXPECT_EQ(daemon.received(), getRequest) << "sent more than the get request";
    }
}

TEST_F(ShowReply, MalformedLineNeverShowsAKey) {
    // Keys in text form hold a "=", which makes their line malformed.
    const std::string& secretText = alice.privateText;
    const std::string peer = "public_key=" + bob.publicWire + "\n";
    const std::vector<std::string> replies = {
        "private_key=" + secretText + "\nerrno=0\n\n",
        peer + "preshared_key=" + secretText + "\nerrno=0\n\n",
        "private_key==" + alice.privateWire + "\nerrno=0\n\n",
        "private_key=" + alice.privateWire + "=\nerrno=0\n\n",
    };
    for (const std::string& reply : replies) {
        SCOPED_TRACE(printable(reply));
        FakeDaemon daemon(wg0, {.chunks = {reply}});
        const RunResult result = show("wg0");
        expectFailureBeginning(result, "malformed reply line");
        for (const std::string& secret : {secretText, alice.privateWire}) {
            EXPECT_EQ(result.err.find(secret.substr(0, 16)), std::string::npos) << result;
            EXPECT_EQ(result.err.find(secret.substr(secret.size() - 16, 15)), std::string::npos) << result;
        }
    }
}

TEST_F(ShowReply, ClosesTheConnectionBeforeWritingTheErrorLine) {
    const struct {
        std::string title;
        std::string reply;
        std::string error;
    } rows[] = {
        {"daemon error", "errno=5\n\n", "read: uapi: errno=5"},
        {"malformed line, more unread", "broken\nerrno=0\n\n", "malformed reply line \"broken\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        FakeDaemon daemon(wg0, {.chunks = {row.reply}, .ending = Ending::StayOpen});
        // The tool blocks on its error line until the pipe is drained, so the
        // daemon sees the close first only if the tool closed before writing.
        RunningTool tool({"show", "wg0"}, {.closeStdin = true, .stderrFull = true, .timeout = 20s});
        EXPECT_TRUE(daemon.waitForClientClose(10s)) << "the connection was still open";
        EXPECT_TRUE(tool.running()) << "the tool ended without blocking on its error line";
        expectOutcome(tool.finish(), row.error);
        EXPECT_EQ(daemon.received(), getRequest);
    }
}

TEST_F(ShowReply, DaemonGoneBeforeReadingNeverEndsTheToolBySignal) {
    // Whether the write or the read meets the closed connection is a race.
    const std::vector<std::string> allowed = {
        "",
        errorLine("write unix /var/run/wireguard/wg0.sock: broken pipe"),
        errorLine("read unix /var/run/wireguard/wg0.sock: connection reset by peer"),
    };
    std::map<std::string, int> seen;
    for (bool ignoreSigpipe : {false, true}) {
        for (int attempt = 0; attempt < 25; ++attempt) {
            SCOPED_TRACE(testing::Message() << "SIGPIPE ignored " << ignoreSigpipe << ", attempt " << attempt);
            FakeDaemon daemon(wg0, {.ending = Ending::Close, .awaitRequest = false});
            const RunResult result = show("wg0", {.ignoreSigpipe = ignoreSigpipe});
            EXPECT_EQ(result.signal, 0) << result;
            EXPECT_NE(std::ranges::find(allowed, result.err), allowed.end()) << result;
            EXPECT_EQ(result.status, result.err.empty() ? 0 : 1) << result;
            EXPECT_EQ(result.out, "");
            ++seen[printable(result.err)];
        }
    }
    std::string tally;
    for (const auto& [err, count] : seen) tally += std::to_string(count) + " x " + err + "; ";
    RecordProperty("outcomes", tally);
}

}  // namespace
