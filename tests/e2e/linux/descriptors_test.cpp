// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Descriptors of the built binary on every path of its commands, failures
// included: each one it makes (its own and the C library's) is close-on-exec
// from the start, or from the very next call, and is closed before the error
// line is written and before the process ends; the command's own resources
// (key file, socket directory, connection) are released in the reverse order
// of their acquisition, the key file last; genkey and pubkey make none.
//
// The audit reads a system call trace of each run (strace; see
// linux/descriptor_audit.hpp). Valgrind's descriptor tracking then confirms,
// independently of that parser, that nothing but the three standard streams
// is open at exit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "daemons.hpp"
#include "files.hpp"
#include "fixtures.hpp"
#include "linux/descriptor_audit.hpp"
#include "linux/test_namespace.hpp"
#include "process.hpp"

using namespace e2e;
using namespace fixtures;

namespace {

using Args = std::vector<std::string>;

// Both the dead socket and the fake daemon are bound at this path. Rows that ask for wg1 therefore
// find the directory but no socket of their name in it.
const std::string socketPath = std::string(socketDir) + "/wg0.sock";

// ---- the paths -------------------------------------------------------------

enum class Socket { Present, DirectoryMissing, Dead, Daemon };

// The defaults describe a failure that acquires nothing: status 1, no resources, the socket
// directory in place. A row states only what differs. The designated initializers in paths() must
// follow the order of these fields, or they do not compile.
struct Row {
    std::string name;
    Args args;
    int status = 1;
    unsigned uses = 0;  // the command's own resources this path acquires
    Socket socket = Socket::Present;
    FakeDaemon::Script script{};
    std::string input{};
};

// The socket directory as the row needs it, put back as it was afterwards.
class Stage {
public:
    // rmdir removes only an empty directory, so a socket left behind by an earlier row ends the
    // test here with an exception instead of giving a misleading result.
    explicit Stage(const Row& row) : socket_(row.socket) {
        switch (socket_) {
            case Socket::Present: break;
            case Socket::DirectoryMissing:
                if (::rmdir(socketDir) != 0) throw std::runtime_error("cannot remove the socket directory");
                break;
            case Socket::Dead: createDeadSocket(socketPath); break;
            case Socket::Daemon: daemon_.emplace(socketPath, row.script); break;
        }
    }
    // Undoes only what the constructor did for this row. A daemon is not handled here: daemon_ is
    // destroyed right after this body has run.
    ~Stage() {
        if (socket_ == Socket::DirectoryMissing) ::mkdir(socketDir, 0755);
        if (socket_ == Socket::Dead) ::unlink(socketPath.c_str());
    }
    // A copy would restore the directory or unlink the socket a second time, perhaps while another
    // row is using it.
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // Null for rows that run without a daemon; expectOutcome then leaves out its checks of the
    // connection.
    FakeDaemon* daemon() { return daemon_ ? &*daemon_ : nullptr; }

private:
    Socket socket_;
    std::optional<FakeDaemon> daemon_;
};

// dir must stay the first member, because the initializers of the others write into it or take its
// path. Nothing is created at absent, which is what makes the row with the missing key file fail.
struct Files {
    TempDir dir;
    std::string key = dir.write("key", alice.privateText + "\n");
    std::string garbage = dir.write("garbage", "not a key\n");
    std::string absent = dir.path() + "/absent";
};

// The rows hold copies of the paths, not the files themselves, so the Files object has to outlive
// every run made from them.
std::vector<Row> paths(const Files& files) {
    using Ending = FakeDaemon::Ending;
    const std::string& key = files.key;
    // What set holds once it has reached the socket: all three resources at once. Its earlier
    // failures expect only KeyFile, or KeyFile | Directory when no socket has the name.
    const unsigned exchange = KeyFile | Directory | Connection;
    const std::string validReply = "private_key=" + alice.privateWire +
                                   "\nlisten_port=51820\npublic_key=" + bob.publicWire +
                                   "\nendpoint=192.0.2.1:51820\nallowed_ip=198.51.100.0/24\n"
                                   "persistent_keepalive_interval=25\nlast_handshake_time_sec=0\nerrno=0\n\n";
    // The wg1 rows start a daemon on wg0 all the same, so that expectOutcome can check that it was
    // left alone. A connection closed in mid-reply counts as success for show (status 0), but set
    // fails when it gets no reply at all.
    return {
        {.name = "genkey", .args = {"genkey"}, .status = 0},
        {.name = "pubkey", .args = {"pubkey"}, .status = 0, .input = alice.privateText + "\n"},
        {.name = "pubkey of no key", .args = {"pubkey"}, .input = "not a key\n"},

        {.name = "show, socket directory missing", .args = {"show", "wg0"}, .socket = Socket::DirectoryMissing},
        {.name = "show, no socket of that name",
         .args = {"show", "wg1"},
         .uses = Directory,
         .socket = Socket::Daemon,
         .script = {.chunks = {"errno=0\n\n"}}},
        {.name = "show, nothing listens",
         .args = {"show", "wg0"},
         .uses = Directory | Connection,
         .socket = Socket::Dead},
        {.name = "show, daemon error",
         .args = {"show", "wg0"},
         .uses = Directory | Connection,
         .socket = Socket::Daemon,
         .script = {.chunks = {"errno=5\n\n"}, .ending = Ending::StayOpen}},
        {.name = "show, malformed reply",
         .args = {"show", "wg0"},
         .uses = Directory | Connection,
         .socket = Socket::Daemon,
         .script = {.chunks = {"listen_port\n\n"}, .ending = Ending::StayOpen}},
        {.name = "show, valid reply",
         .args = {"show", "wg0"},
         .status = 0,
         .uses = Directory | Connection,
         .socket = Socket::Daemon,
         .script = {.chunks = {validReply}, .ending = Ending::StayOpen}},
        {.name = "show, daemon closes in mid-reply",
         .args = {"show", "wg0"},
         .status = 0,
         .uses = Directory | Connection,
         .socket = Socket::Daemon,
         .script = {.chunks = {"listen_port=51820\n", "fwmark=0"}, .ending = Ending::Close}},

        {.name = "set, key file missing", .args = setArgs({.keyPath = files.absent})},
        {.name = "set, key file holds no key", .args = setArgs({.keyPath = files.garbage}), .uses = KeyFile},
        {.name = "set, bad gateway key", .args = setArgs({.keyPath = key, .gateway = "AAAA"}), .uses = KeyFile},
        {.name = "set, endpoint without port",
         .args = setArgs({.keyPath = key, .endpoint = "192.0.2.1"}),
         .uses = KeyFile},
        {.name = "set, endpoint host unknown (resolver asked)",
         .args = setArgs({.keyPath = key, .endpoint = "missing.test:51820"}),
         .uses = KeyFile},
        {.name = "set, endpoint service unknown",
         .args = setArgs({.keyPath = key, .endpoint = "192.0.2.1:no-such-service"}),
         .uses = KeyFile},
        {.name = "set, bad network", .args = setArgs({.keyPath = key, .network = "198.51.100.0/33"}), .uses = KeyFile},
        {.name = "set, no socket of that name",
         .args = setArgs({.interface = "wg1", .keyPath = key}),
         .uses = KeyFile | Directory,
         .socket = Socket::Daemon,
         .script = {.chunks = {"errno=0\n"}}},
        {.name = "set, nothing listens", .args = setArgs({.keyPath = key}), .uses = exchange, .socket = Socket::Dead},
        {.name = "set, daemon error",
         .args = setArgs({.keyPath = key}),
         .uses = exchange,
         .socket = Socket::Daemon,
         .script = {.chunks = {"errno=1\n\n"}, .ending = Ending::StayOpen}},
        {.name = "set, daemon closes without reply",
         .args = setArgs({.keyPath = key}),
         .uses = exchange,
         .socket = Socket::Daemon,
         .script = {.chunks = {}, .ending = Ending::Close}},
        {.name = "set, accepted (endpoint from the hosts file)",
         .args = setArgs({.keyPath = key, .endpoint = "gateway.test:51820"}),
         .status = 0,
         .uses = exchange,
         .socket = Socket::Daemon,
         .script = {.chunks = {"errno=0\n\n"}, .ending = Ending::StayOpen}},
    };
}

// What every run must show, whatever watched it.
void expectOutcome(const Row& row, const RunResult& result, Stage& stage) {
    EXPECT_EQ(result.status, row.status) << result;
    if (row.status == 0) {
        EXPECT_EQ(result.err, "") << result;
    } else {
        EXPECT_TRUE(result.err.starts_with(errorPrefix)) << result;
    }
    // A daemon must be contacted exactly when the row lists Connection. For show wg1, uses is
    // Directory alone, so contacted is false and any connection to the wg0 daemon is a failure.
    if (FakeDaemon* daemon = stage.daemon()) {
        const bool contacted = (row.uses & Connection) != 0;
        EXPECT_EQ(daemon->wasContacted(), contacted);
        // With StayOpen the daemon does not hang up first, so the close it waits for has to come
        // from the tool. With Close the wait would prove nothing.
        if (contacted && row.script.ending == FakeDaemon::Ending::StayOpen) {
            EXPECT_TRUE(daemon->waitForClientClose());
        }
    }
}

// A file that cannot be opened gives an empty string, not an exception.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

class Descriptors : public NamespaceTest {
protected:
    void SetUp() override {
        NamespaceTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        // Only gateway.test gets an address; missing.test stays unknown, as the row for an unknown
        // host needs.
        setHosts("192.0.2.7 gateway.test\n");
    }
};

TEST_F(Descriptors, AreCloseOnExecAndReleasedInOrderBeforeTheErrorLineOnEveryPath) {
    const std::string strace = findExecutable("strace");
    if (strace.empty()) return skipOrFail("strace is not installed (Debian package strace)");

    Files files;
    // One path serves every row, so each trace is read before the next run starts.
    const std::string log = files.dir.path() + "/trace";
    for (const Row& row : paths(files)) {
        SCOPED_TRACE(row.name);
        // Made inside the loop, so that the socket directory is restored before the next row, and
        // also on the early return below.
        Stage stage(row);
        const RunResult result = runUnderDescriptorTrace(strace, log, DIVUROZ_BINARY, row.args, {.input = row.input});
        expectOutcome(row, result, stage);

        const std::string trace = readFile(log);
        // The key path is the fourth argument of set; the other commands read no key file.
        const std::string keyPath = row.args[0] == "set" ? row.args[3] : "";
        const Audit audit = auditDescriptors(trace, keyPath, row.uses == 0);
        for (const auto& fault : audit.faults) ADD_FAILURE() << fault;
        // Catches a row that fails for the wrong reason. If set with a bad network got as far as
        // the socket directory, the audit would find KeyFile and Directory where the row lists
        // KeyFile alone.
        EXPECT_EQ(resourceNames(audit.resources), resourceNames(row.uses)) << "the path taken is not the one meant";
        EXPECT_EQ(audit.errorLineWritten, row.status != 0);
        // Also true when expectOutcome has failed, so the trace is printed for a wrong status or
        // message too.
        if (HasFailure()) {
            std::cerr << "trace of " << row.name << ":\n" << trace;
            return;  // one row's trace is enough to read
        }
    }
}

TEST_F(Descriptors, OnlyTheStandardStreamsAreOpenAtExitUnderValgrind) {
    if (sanitizerBuild) GTEST_SKIP() << "valgrind cannot run a sanitizer build; the trace audit covers it";
    const std::string valgrind = findExecutable("valgrind");
    if (valgrind.empty()) return skipOrFail("valgrind is not installed");

    Files files;
    for (const Row& row : paths(files)) {
        // Keeps the rows whose mask includes Connection, such as show with nothing listening
        // (Directory | Connection), and passes over those that stop earlier.
        if (!(row.uses & Connection)) continue;  // the paths that hold the most at once
        SCOPED_TRACE(row.name);
        // Valgrind reports on standard error, each of its lines marked "==PID==";
        // a log file of its own would count as one more descriptor.
        Args args = {"--track-fds=yes", DIVUROZ_BINARY};
        // The row's arguments go after the binary, where Valgrind hands them to the tool instead
        // of reading them as its own options.
        args.insert(args.end(), row.args.begin(), row.args.end());

        Stage stage(row);
        RunResult result = runProgram(valgrind, args, {.input = row.input});
        std::string report, toolErr, line;
        std::istringstream lines(result.err);
        while (std::getline(lines, line)) (line.starts_with("==") ? report : toolErr) += line + "\n";
        // expectOutcome wants standard error empty on success and starting with errorPrefix on
        // failure. Valgrind's lines would break both, so only the tool's own are put back.
        result.err = toolErr;
        expectOutcome(row, result, stage);
        // Both numbers matter: three open in all, and all three standard. One leaked descriptor
        // would make the total 4 and the text would not match.
        EXPECT_NE(report.find("FILE DESCRIPTORS: 3 open (3 std) at exit."), std::string::npos) << report;
    }
}

}  // namespace
