// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// When the system does not let the tool make itself undumpable or turn its
// core dumps off, it runs no command: every command handles a secret. The
// refusal is staged by a classic-BPF seccomp filter that the child installs
// right before it execs the tool, failing the one call with EPERM.
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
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

#if defined(__x86_64__)
constexpr std::uint32_t thisArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t thisArchitecture = AUDIT_ARCH_AARCH64;
#else
#error "no seccomp architecture known for this build"
#endif

// A system call that the filter fails with EPERM: call number `number` whose
// argument `argument` (its low 32 bits) is `value`, and, when `setArgument`
// is not -1, whose argument of that index (a pointer to a new value) is not
// null.
struct Refusal {
    long number;
    unsigned argument;
    std::uint32_t value;
    int setArgument = -1;
};

constexpr std::uint32_t argumentLow(unsigned index) {
    return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * index);  // little-endian
}

// A filter that fails each refused call and lets every other through.
class RefusingFilter {
public:
    explicit RefusingFilter(const std::vector<Refusal>& refusals) {
        add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
        add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, thisArchitecture, 1, 0));
        add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        for (const Refusal& refusal : refusals) {
            // One block a refusal: each jump recorded here goes to the next
            // block when taken (`whenEqual`) or when not.
            struct Exit {
                std::size_t at;
                bool whenEqual;
            };
            std::vector<Exit> toNext;
            add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
            toNext.push_back(
                {add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(refusal.number), 0, 0)), false});
            add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argumentLow(refusal.argument)));
            toNext.push_back({add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, refusal.value, 0, 0)), false});
            if (refusal.setArgument >= 0) {
                // A null pointer (both halves 0) only reads the value: let it.
                const auto index = static_cast<unsigned>(refusal.setArgument);
                add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argumentLow(index)));
                add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 2));  // not 0: on to the refusal
                add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argumentLow(index) + 4));
                toNext.push_back({add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 0)), true});
            }
            add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)));
            for (const Exit& exit : toNext) {
                const auto offset = static_cast<std::uint8_t>(program_.size() - exit.at - 1);
                (exit.whenEqual ? program_[exit.at].jt : program_[exit.at].jf) = offset;
            }
        }
        add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        fprog_ = {static_cast<unsigned short>(program_.size()), program_.data()};
    }

    // In the forked child: no new privileges (which lets a process without
    // CAP_SYS_ADMIN install a filter), then the filter.
    static bool install(const void* context) {
        const auto* self = static_cast<const RefusingFilter*>(context);
        return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
               ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &self->fprog_, 0, 0) == 0;
    }

    BeforeExec beforeExec() const { return {&RefusingFilter::install, this}; }

private:
    std::size_t add(sock_filter instruction) {
        program_.push_back(instruction);
        return program_.size() - 1;
    }

    std::vector<sock_filter> program_;
    sock_fprog fprog_{};
};

// setrlimit(2) and prlimit64(2) setting RLIMIT_CORE; the C library makes
// either.
std::vector<Refusal> coreLimitRefused() {
    std::vector<Refusal> refusals{{SYS_prlimit64, 1, RLIMIT_CORE, 2}};
#if defined(SYS_setrlimit)
    refusals.push_back({SYS_setrlimit, 0, RLIMIT_CORE});
#endif
    return refusals;
}

class Hardening : public NamespaceTest {
protected:
    void SetUp() override {
        NamespaceTest::SetUp();
        // AddressSanitizer lowers the core limit itself at start and ends
        // the process when it cannot: here it is to leave that to the tool.
        if (sanitizerBuild) {
            const char* options = std::getenv("ASAN_OPTIONS");
            const std::string joined = std::string(options != nullptr ? options : "") + ":disable_coredump=0";
            ASSERT_EQ(::setenv("ASAN_OPTIONS", joined.c_str(), 1), 0);
        }
    }
};

TEST_F(Hardening, NoCommandRunsWhenTheSystemRefusesAStartUpCall) {
    TempDir dir;
    const std::string keyFile = dir.write("wg0.key", alice.privateText + "\n");
    const struct {
        std::string title;
        std::vector<Refusal> refusals;
        std::string message;
    } refusals[] = {
        {"prctl PR_SET_DUMPABLE refused",
         {{SYS_prctl, 0, PR_SET_DUMPABLE}},
         "prctl PR_SET_DUMPABLE: operation not permitted"},
        {"setrlimit RLIMIT_CORE refused", coreLimitRefused(), "setrlimit RLIMIT_CORE: operation not permitted"},
    };
    const struct {
        std::string title;
        std::vector<std::string> args;
        std::string input;
    } commands[] = {
        {"genkey", {"genkey"}, ""},
        {"pubkey", {"pubkey"}, alice.privateText + "\n"},
        {"show", {"show", "wg0"}, ""},
        {"set", setArgs({.keyPath = keyFile, .endpoint = "192.0.2.1:51820"}), ""},
    };
    for (const auto& refusal : refusals) {
        const RefusingFilter filter(refusal.refusals);
        for (const auto& command : commands) {
            SCOPED_TRACE(refusal.title + ", " + command.title);
            FakeDaemon daemon("/run/wireguard/wg0.sock", {.chunks = {"errno=0\n\n"}});
            const RunResult result = runTool(command.args, {.input = command.input, .beforeExec = filter.beforeExec()});
            EXPECT_EQ(result.status, 1) << result;
            EXPECT_EQ(result.err, errorLine(refusal.message)) << result;
            EXPECT_EQ(result.out, "") << result;
            EXPECT_FALSE(daemon.wasContacted());
        }
        SCOPED_TRACE(refusal.title);
        // The argument grammar is judged first, as it is everywhere.
        const RunResult unsupported = runTool({"genkey", "now"}, {.beforeExec = filter.beforeExec()});
        EXPECT_EQ(unsupported.status, 1) << unsupported;
        EXPECT_EQ(unsupported.err, errorLine("unsupported operation")) << unsupported;
    }
}

// The same filter, refusing only a call that the tool does not make, leaves
// the tool to run: what fails above is the refused call alone.
TEST_F(Hardening, AFilterThatRefusesNoStartUpCallChangesNothing) {
    const RefusingFilter filter({{SYS_prctl, 0, PR_SET_NAME}, {SYS_prlimit64, 1, RLIMIT_NOFILE, 2}});
    const RunResult result = runTool({"pubkey"},
                                     {.input = alice.privateText + "\n", .beforeExec = filter.beforeExec()});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, alice.publicText + "\n") << result;
    EXPECT_EQ(result.err, "") << result;
}

}  // namespace
