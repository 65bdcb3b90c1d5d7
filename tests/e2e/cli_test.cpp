// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The command line of the built binary: the argument grammar, the key
// commands, and the standard streams around them. These tests contact no
// socket and run on every system; linux/cli_namespace_test.cpp has those that
// need a daemon in place.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fd.hpp"
#include "files.hpp"
#include "fixtures.hpp"
#include "isolation.hpp"
#include "open_watch.hpp"
#include "outcomes.hpp"
#include "process.hpp"

using namespace e2e;
using namespace fixtures;

namespace {

using Args = std::vector<std::string>;

const std::string unsupported = "unsupported operation";
const std::string invalidPrivateKey = "invalid private key";
// The order matters: a character's index here is the 6-bit value it stands for in base64, which
// the clamping checks in the genkey test rely on.
const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A 32-byte key takes 43 base64 digits and one '=', so with the line feed the output is 45 bytes.
// The ASSERT leaves only this helper, so a caller that goes on to index the output must check the
// size itself.
void expectKeyLine(const RunResult& result) {
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.err, "");
    ASSERT_EQ(result.out.size(), 45u) << result;
    EXPECT_EQ(result.out.substr(43), "=\n");
    // A result of 43 proves two things at once: the 43 characters before it are all digits, and
    // the '=' comes right after them.
    EXPECT_EQ(result.out.find_first_not_of(alphabet), 43u) << result;
}

// The input goes in byte for byte with no line feed added, so callers decide how the key line
// ends.
RunResult pubkeyOf(const std::string& input) { return runTool({"pubkey"}, {.input = input}); }

class Cli : public IsolatedWhenRootTest {};

TEST_F(Cli, ArgumentListsMatchingNoFormGetUnsupportedOperationAndOpenNothing) {
    TempDir dir;
    // A key file whose reading would fail, should a faulty grammar get there.
    const std::string keyPath = dir.write("key", "not a key\n");
    for (const auto& row : unsupportedForms(keyPath)) {
        SCOPED_TRACE(row.name);
        // A fresh watch per row, set up before the tool starts, ties an open to the form that
        // caused it.
        OpenWatch keyFile(keyPath);
        expectFailure(runTool(row.args), unsupported);
        EXPECT_FALSE(keyFile.opened()) << "the key file was opened";
    }
}

TEST_F(Cli, GenkeyPrintsFreshClampedKeyLines) {
    const RunResult first = runTool({"genkey"});
    const RunResult second = runTool({"genkey"});
    for (const RunResult* result : {&first, &second}) {
        expectKeyLine(*result);
        // A short line has already failed in the helper; indexing up to 42 would then run past its
        // end.
        if (result->out.size() != 45) continue;
        // Bits 0-2 of byte 0 clear; bit 7 of byte 31 clear and bit 6 set.
        EXPECT_EQ(alphabet.find(result->out[0]) % 2, 0u) << result->out;
        // Digit 1 starts with bits 1 and 0 of byte 0. With both clear its value is below 16, which
        // leaves A to P.
        EXPECT_NE(std::string("ABCDEFGHIJKLMNOP").find(result->out[1]), std::string::npos) << result->out;
        // Digit 42 holds the low four bits of byte 31 and two zero filler bits, so its value is a
        // multiple of four: A is 0, E is 4, and 8 is 60.
        EXPECT_NE(std::string("AEIMQUYcgkosw048").find(result->out[42]), std::string::npos) << result->out;
    }
    EXPECT_NE(first.out, second.out);
}

TEST_F(Cli, PubkeyDerivesThePublicKeyOfTheTestVectors) {
    for (const TestKeyPair& pair : {alice, bob}) {
        SCOPED_TRACE(pair.privateText);
        const RunResult result = pubkeyOf(pair.privateText + "\n");
        expectKeyLine(result);
        EXPECT_EQ(result.out, pair.publicText + "\n");
    }
}

TEST_F(Cli, PubkeyAcceptsWhatGenkeyPrints) {
    const RunResult generated = runTool({"genkey"});
    ASSERT_EQ(generated.status, 0) << generated;
    const RunResult first = pubkeyOf(generated.out);
    expectKeyLine(first);
    // Rules out a pubkey that merely echoes its input; the second run then shows that the result
    // depends on the input alone.
    EXPECT_NE(first.out, generated.out);
    EXPECT_EQ(pubkeyOf(generated.out).out, first.out);
}

TEST_F(Cli, PubkeyReadsTheKeyWithinItsFirst65Bytes) {
    const std::string key = alice.privateText;
    struct Case {
        std::string name;
        std::string input;
        bool accepted;
    };
    // The key text is 44 characters, so 21 spaces put its '=' exactly at byte 65. With 22, only 43
    // digits fall within the limit, and the key is refused like the one without its '='.
    const std::vector<Case> cases = {
        {"no line feed", key, true},
        {"carriage return and line feed", key + "\r\n", true},
        {"surrounded by white space", " \t" + key + " \n\n", true},
        {"21 spaces before it, 65 bytes", std::string(21, ' ') + key, true},
        {"22 spaces before it, '=' beyond byte 65", std::string(22, ' ') + key, false},
        {"empty", "", false},
        {"white space only", " \n\t\n", false},
        {"without its '='", key.substr(0, 43) + "\n", false},
        {"a space inside", key.substr(0, 20) + " " + key.substr(20) + "\n", false},
        {"wire form", alice.privateWire + "\n", false},
        {"all-zero key", zeroKeyText + "\n", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const RunResult result = pubkeyOf(row.input);
        if (row.accepted) {
            EXPECT_EQ(result.out, alice.publicText + "\n") << result;
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(result.status, 0);
        } else {
            expectFailure(result, invalidPrivateKey);
        }
    }
}

TEST_F(Cli, PubkeyLeavesEverythingAfterByte65InASharedStandardInput) {
    // 44 + 1 + 20 = 65 bytes of key line, then bytes for a later reader.
    const std::string keyLine = alice.privateText + "\n" + std::string(20, ' ');
    const std::string rest = "left for the next reader";

    TempDir dir;
    // The tool inherits this open file, offset included, so the read after the run starts where
    // the tool stopped. Reading ahead into a larger buffer would swallow the rest.
    Fd file(::open(dir.write("input", keyLine + rest).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file);
    auto pipe = openPipe();
    ASSERT_TRUE(pipe);
    const std::string piped = keyLine + rest;
    ASSERT_EQ(::write(pipe->write.get(), piped.data(), piped.size()), static_cast<ssize_t>(piped.size()));
    // With no writer left, the later read returns 0 instead of blocking should the tool have
    // consumed everything.
    pipe->write.reset();

    const std::pair<const char*, int> inputs[] = {{"regular file", file.get()}, {"pipe", pipe->read.get()}};
    for (const auto& [name, fd] : inputs) {
        SCOPED_TRACE(name);
        const RunResult result = runTool({"pubkey"}, {.stdinFd = fd});
        EXPECT_EQ(result.out, alice.publicText + "\n") << result;
        EXPECT_EQ(result.status, 0);
        char buffer[256];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A failed or empty read becomes an empty string, which fails the comparison instead of
        // turning -1 into a huge length.
        EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), rest);
    }
}

TEST_F(Cli, PubkeyReportsAStandardInputOpenForWritingOnly) {
    auto pipe = openPipe();
    ASSERT_TRUE(pipe);
    // A failed read must be told apart from an empty input, which would give the invalid key
    // message instead.
    expectFailure(runTool({"pubkey"}, {.stdinFd = pipe->write.get()}), "read /dev/stdin: bad file descriptor");
}

TEST_F(Cli, StandardStreamsClosedAtStartAreHarmless) {
    // stdin reads as empty.
    expectFailure(runTool({"pubkey"}, {.closeStdin = true}), invalidPrivateKey);

    // The key line goes to the null device.
    const RunResult genkey = runTool({"genkey"}, {.closeStdout = true});
    EXPECT_EQ(genkey.status, 0) << genkey;
    EXPECT_EQ(genkey.err, "");

    // The error line goes to the null device; the status stays 1.
    const RunResult failed = runTool({"genkey", "x"}, {.closeStderr = true});
    EXPECT_EQ(failed.status, 1) << failed;
    EXPECT_EQ(failed.out, "");
}

TEST_F(Cli, KeyLineIntoAPipeWithoutReaderEndsByBrokenPipeSignal) {
    // An ignored SIGPIPE stays ignored across exec, and a write would then return EPIPE. The tool
    // must end by the signal in that case too, not only under the default action.
    for (bool ignored : {true, false}) {
        for (const Args& args : {Args{"genkey"}, Args{"pubkey"}}) {
            SCOPED_TRACE(args[0] + (ignored ? " started with SIGPIPE ignored" : ""));
            const RunResult result = runTool(
                args, {.input = alice.privateText + "\n", .stdoutReaderGone = true, .ignoreSigpipe = ignored});
            EXPECT_EQ(result.signal, SIGPIPE) << result;
            // The signal is the whole report: no error line may come with it.
            EXPECT_EQ(result.err, "");
        }
    }
}

}  // namespace
