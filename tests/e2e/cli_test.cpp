// The command line of the built binary: the argument grammar, the key
// commands, and the standard streams around them.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "daemons.hpp"
#include "fd.hpp"
#include "files.hpp"
#include "process.hpp"
#include "test_namespace.hpp"

using namespace e2e;

namespace {

using Args = std::vector<std::string>;

const std::string unsupported = "Divuroz ErirEdadu: unsupported operation\n";
const std::string invalidPrivateKey = "Divuroz ErirEdadu: invalid private key\n";
const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// RFC 7748 section 6.1, in text form.
struct KeyPair {
    std::string privateText;
    std::string publicText;
};
const KeyPair alice{"dwdtCnMYpX08FsFyUbJmRd9ML4frwJkqsXf7pR25LCo=", "hSDwCYkwp1R0i33ctD73Wg2/Og0mOBr066SpjqqbTmo="};
const KeyPair bob{"XasIfmJKikt54X+Lg4AO5m87sSkmGLb9HC+LJ/+I4Os=", "3p7bfXt9wbTTW2HC7OQ1Nz+DQ8hbeGdNrfx+FG+IK08="};

// A complete set form; tests then spoil one position.
Args setForm(const std::string& keyPath) {
    return {"set",      "wg0",         "private-key",     keyPath,
            "peer",     bob.publicText, "endpoint",       "192.0.2.1:51820",
            "allowed-ips", "198.51.100.0/24", "persistent-keepalive", "25"};
}

Args with(Args args, std::size_t position, const std::string& text) {
    args.at(position - 1) = text;
    return args;
}

struct GrammarCase {
    std::string name;
    Args args;
};

// Argument lists that match no command form. Set forms name `keyPath`.
std::vector<GrammarCase> unsupportedForms(const std::string& keyPath) {
    const Args set = setForm(keyPath);
    Args eleven = set;
    eleven.pop_back();
    Args thirteen = set;
    thirteen.push_back("25");
    return {
        {"no arguments", {}},
        {"empty argument", {""}},
        {"genkey with an argument", {"genkey", "x"}},
        {"pubkey with an argument", {"pubkey", "x"}},
        {"capitals", {"GENKEY"}},
        {"capital first letter", {"Genkey"}},
        {"shortened", {"genke"}},
        {"trailing space", {"genkey "}},
        {"--help", {"--help"}},
        {"-h", {"-h"}},
        {"help", {"help"}},
        {"version", {"version"}},
        {"--version", {"--version"}},
        {"show alone", {"show"}},
        {"show with two arguments", {"show", "a", "b"}},
        {"set with 11 arguments", eleven},
        {"set with 13 arguments", thirteen},
        {"SET in capitals", with(set, 1, "SET")},
        {"private_key misspelled", with(set, 3, "private_key")},
        {"Peer in another case", with(set, 5, "Peer")},
        {"peer and private-key swapped", with(with(set, 3, "peer"), 5, "private-key")},
        {"endpoint shortened", with(set, 7, "endpoin")},
        {"allowed-ips with a trailing space", with(set, 9, "allowed-ips ")},
        {"persistent-keepalive misspelled", with(set, 11, "persistent_keepalive")},
        {"keepalive 26", with(set, 12, "26")},
        {"keepalive 025", with(set, 12, "025")},
        {"keepalive with a space", with(set, 12, "25 ")},
        {"keepalive with a unit", with(set, 12, "25s")},
        {"keepalive empty", with(set, 12, "")},
    };
}

void expectFailure(const RunResult& result, const std::string& errorLine) {
    EXPECT_EQ(result.err, errorLine);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 1) << result;
}

void expectKeyLine(const RunResult& result) {
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.err, "");
    ASSERT_EQ(result.out.size(), 45u) << result;
    EXPECT_EQ(result.out.substr(43), "=\n");
    EXPECT_EQ(result.out.find_first_not_of(alphabet), 43u) << result;
}

RunResult pubkeyOf(const std::string& input) { return runTool({"pubkey"}, {.input = input}); }

class Cli : public IsolatedWhenRootTest {};

TEST_F(Cli, ArgumentListsMatchingNoFormGetUnsupportedOperationAndOpenNothing) {
    TempDir dir;
    // A key file whose reading would fail, should a faulty grammar get there.
    const std::string keyPath = dir.write("key", "not a key\n");
    for (const auto& row : unsupportedForms(keyPath)) {
        SCOPED_TRACE(row.name);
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
        if (result->out.size() != 45) continue;
        // Bits 0-2 of byte 0 clear; bit 7 of byte 31 clear and bit 6 set.
        EXPECT_EQ(alphabet.find(result->out[0]) % 2, 0u) << result->out;
        EXPECT_NE(std::string("ABCDEFGHIJKLMNOP").find(result->out[1]), std::string::npos) << result->out;
        EXPECT_NE(std::string("AEIMQUYcgkosw048").find(result->out[42]), std::string::npos) << result->out;
    }
    EXPECT_NE(first.out, second.out);
}

TEST_F(Cli, PubkeyDerivesThePublicKeyOfTheTestVectors) {
    for (const KeyPair& pair : {alice, bob}) {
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
        {"wire form", "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a\n", false},
        {"all-zero key", std::string(43, 'A') + "=\n", false},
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
    Fd file(::open(dir.write("input", keyLine + rest).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file);
    auto pipe = openPipe();
    ASSERT_TRUE(pipe);
    const std::string piped = keyLine + rest;
    ASSERT_EQ(::write(pipe->write.get(), piped.data(), piped.size()), static_cast<ssize_t>(piped.size()));
    pipe->write.reset();

    const std::pair<const char*, int> inputs[] = {{"regular file", file.get()}, {"pipe", pipe->read.get()}};
    for (const auto& [name, fd] : inputs) {
        SCOPED_TRACE(name);
        const RunResult result = runTool({"pubkey"}, {.stdinFd = fd});
        EXPECT_EQ(result.out, alice.publicText + "\n") << result;
        EXPECT_EQ(result.status, 0);
        char buffer[256];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), rest);
    }
}

TEST_F(Cli, PubkeyReportsAStandardInputOpenForWritingOnly) {
    auto pipe = openPipe();
    ASSERT_TRUE(pipe);
    expectFailure(runTool({"pubkey"}, {.stdinFd = pipe->write.get()}),
                  "Divuroz ErirEdadu: read /dev/stdin: bad file descriptor\n");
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
    for (bool ignored : {true, false}) {
        for (const Args& args : {Args{"genkey"}, Args{"pubkey"}}) {
            SCOPED_TRACE(args[0] + (ignored ? " started with SIGPIPE ignored" : ""));
            const RunResult result = runTool(
                args, {.input = alice.privateText + "\n", .stdoutReaderGone = true, .ignoreSigpipe = ignored});
            EXPECT_EQ(result.signal, SIGPIPE) << result;
            EXPECT_EQ(result.err, "");
        }
    }
}

// With a listening daemon in place, a faulty grammar would show by contacting it.
class CliInNamespace : public NamespaceTest {};

TEST_F(CliInNamespace, MisspelledSetFormsContactNoSocket) {
    TempDir dir;
    const std::string keyPath = dir.write("key", alice.privateText + "\n");
    FakeDaemon daemon("/run/wireguard/wg0.sock", {.chunks = {"errno=0\n\n"}});
    for (const auto& row : unsupportedForms(keyPath)) {
        if (row.args.size() < 11) continue;
        SCOPED_TRACE(row.name);
        expectFailure(runTool(row.args), unsupported);
        // The daemon serves one connection: stop at the first.
        ASSERT_FALSE(daemon.wasContacted());
    }
}

}  // namespace
