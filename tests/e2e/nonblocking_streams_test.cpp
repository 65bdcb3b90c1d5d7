// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Hostile callers: standard streams handed over in non-blocking mode.
// linux/error_line_test.cpp has hostile daemons' messages, and
// linux/waiting_points_test.cpp the private key's copies in memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fd.hpp"
#include "fixtures.hpp"
#include "isolation.hpp"
#include "process.hpp"

using namespace e2e;
using namespace fixtures;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// O_NONBLOCK belongs to the open file description, not to the descriptor number, so a child that
// inherits this end gets the mode too, and a change made by either process shows in both. The
// other end of the pipe keeps its own mode. OR-ing into the flags just read preserves the rest.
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
            // Reached only when even a single byte is refused, so the count is exact and a caller
            // can split its filler from whatever a later writer appends.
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
            // A read of 0 needs every write end closed, so callers must reset their own copy after
            // spawning or this point is never reached.
            return all;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Empty, but some write end is still open: more may come, so poll again.
            std::this_thread::sleep_for(1ms);
        } else if (errno != EINTR) {
            throw std::runtime_error("reading a pipe failed");
        }
    }
    throw std::runtime_error("the pipe did not end in time");
}

// The exit status, or -1 when the process was ended by a signal or did not
// end in time (then it is killed).
int waitForExit(pid_t pid, std::chrono::milliseconds timeout = 20s) {
    const auto deadline = Clock::now() + timeout;
    while (isRunning(pid) && Clock::now() < deadline) std::this_thread::sleep_for(2ms);
    if (isRunning(pid)) {
        stopProcess(pid, 0ms);
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with status 1 gives 1, while death by a signal gives -1, which no expected status in
    // these tests equals.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- Non-blocking standard streams ----------------------------------------

class NonBlockingStreams : public IsolatedWhenRootTest {};

TEST_F(NonBlockingStreams, PubkeyWaitsForAKeyThatArrivesLate) {
    auto in = openPipe();
    auto out = openPipe();
    ASSERT_TRUE(in && out);
    setNonBlocking(in->read.get());
    Fd null = openNullDevice();
    const pid_t pid = spawnProgram(DIVUROZ_BINARY, {"pubkey"},
                                   {.in = in->read.get(), .out = out->write.get(), .err = null.get()});
    // The child holds its own copy by now; keeping this one open would stop drain() from seeing
    // the end of the output.
    out->write.reset();
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(isRunning(pid)) << "pubkey gave up on an empty non-blocking standard input";
    const std::string key = alice.privateText + "\n";
    ASSERT_EQ(::write(in->write.get(), key.data(), key.size()), static_cast<ssize_t>(key.size()));
    // Ends the input, so the tool meets end-of-file right after the one key line.
    in->write.reset();
    const std::string printed = drain(out->read.get());
    EXPECT_EQ(waitForExit(pid), 0);
    EXPECT_EQ(printed, alice.publicText + "\n");
    // The tool's standard input shares its open file description with this descriptor, so a switch
    // to blocking mode made by the tool would show here.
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
        // Filled before the spawn, so not even the first byte of the tool's line fits until the
        // test reads.
        const std::size_t filler = fillPipe(full->write.get());
        Fd null = openNullDevice();
        const int fullEnd = full->write.get();
        const pid_t pid = spawnProgram(
            DIVUROZ_BINARY, c.args,
            {.in = null.get(), .out = c.intoStderr ? null.get() : fullEnd, .err = c.intoStderr ? fullEnd : null.get()});
        full->write.reset();
        std::this_thread::sleep_for(200ms);
        EXPECT_TRUE(isRunning(pid)) << "the tool did not wait for the full pipe";
        // With this end non-blocking, drain() polls and its deadline applies even if the tool
        // never closes its end.
        setNonBlocking(full->read.get());
        // Draining has to come before waiting for the exit: the tool is stuck in its write until
        // room appears.
        const std::string all = drain(full->read.get());
        EXPECT_EQ(waitForExit(pid), c.status);
        // Must stop the test on failure, because substr(filler) throws when filler is beyond the
        // end.
        ASSERT_GE(all.size(), filler);
        EXPECT_EQ(all.find_first_not_of('f'), filler);
        const std::string line = all.substr(filler);
        if (c.intoStderr) {
            EXPECT_EQ(line, errorLine("unsupported operation"));
        } else {
            // A 32-byte key is 44 base64 characters ending in one '=', at index 43; the line feed
            // at index 44 makes 45. The assertion also keeps both indices in range.
            ASSERT_EQ(line.size(), 45u) << printable(line);
            EXPECT_EQ(line[43], '=');
            EXPECT_EQ(line[44], '\n');
        }
    }
}

}  // namespace
