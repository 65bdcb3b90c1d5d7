// Entry point: the argument grammar, dispatch to the command bodies, and the
// error line with the exit status.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <span>
#include <string>
#include <string_view>

#include "error.hpp"
#include "interface/interface.hpp"
#include "keys.hpp"
#include "platform/io.hpp"

namespace divuroz {
namespace {

// Matches the whole argument list against the four command forms. Tokens are
// compared exactly at their own positions; values are never looked at here.
Result<> run(std::span<char* const> args) {
    auto at = [&](std::size_t position) { return std::string_view(args[position - 1]); };
    switch (args.size()) {
        case 1:
            if (at(1) == "genkey") return genkey();
            if (at(1) == "pubkey") return pubkey();
            break;
        case 2:
            if (at(1) == "show") return show(at(2));
            break;
        case 12:
            if (at(1) == "set" && at(3) == "private-key" && at(5) == "peer" && at(7) == "endpoint" &&
                at(9) == "allowed-ips" && at(11) == "persistent-keepalive" && at(12) == "25") {
                return setPeer(at(2), at(4), at(6), at(8), at(10));
            }
            break;
        default:
            break;
    }
    return fail("unsupported operation");
}

// A standard stream closed at start is opened on the null device, so that no
// file or socket a command opens can take its number.
void openClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

// Writing to standard output or error after the reader has gone must end the
// process by SIGPIPE, even if it was started with the signal ignored or
// blocked. Sockets are written with flags that never raise it.
void restoreBrokenPipeSignal() {
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// One line, formatted whole and written with one request; a failure to write
// it changes nothing.
void writeLine(std::string_view prefix, std::string_view message) {
    std::string line;
    line.reserve(prefix.size() + message.size() + 1);
    line += prefix;
    line += message;
    line += '\n';
    (void)writeAll(STDERR_FILENO, line.data(), line.size(), "/dev/stderr");
}

}  // namespace
}  // namespace divuroz

int main(int argc, char** argv) {
    using namespace divuroz;
    openClosedStandardStreams();
    restoreBrokenPipeSignal();

    // An empty argument vector has no program name to skip; it is treated as
    // an empty argument list.
    std::span<char* const> args;
    if (argc > 0) args = std::span<char* const>(argv + 1, static_cast<std::size_t>(argc - 1));

    auto result = run(args);
    if (result) return 0;
    if (result.error().fatal) {
        writeLine("divuroz: fatal: ", result.error().message);
        return 2;
    }
    writeLine("Divuroz ErirEdadu: ", result.error().message);
    return 1;
}
