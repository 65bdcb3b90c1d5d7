// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Entry point: the argument grammar, dispatch to the command bodies, and the
// error line with the exit status.
#include <span>
#include <string>
#include <string_view>

#include "commands/commands.hpp"
#include "error.hpp"
#include "message_text.hpp"
#include "platform/io.hpp"
#include "platform/process.hpp"

namespace divuroz {
namespace {

// Matches the whole argument list against the four command forms. Tokens are
// compared exactly at their own positions; values are never looked at here.
// Every command handles a secret, so a matched command runs only in a
// process that `hardened` says is kept from core dumps and debuggers;
// otherwise its failure is the outcome.
Result<> run(std::span<char* const> args, const Result<>& hardened) {
    auto at = [&](std::size_t position) { return std::string_view(args[position - 1]); };
    auto guarded = [&](auto body) { return hardened ? body() : hardened; };
    switch (args.size()) {
        case 1:
            if (at(1) == "genkey") return guarded(genkey);
            if (at(1) == "pubkey") return guarded(pubkey);
            break;
        case 2:
            if (at(1) == "show") return guarded([&] { return show(at(2)); });
            break;
        case 12:
            if (at(1) == "set" && at(3) == "private-key" && at(5) == "peer" && at(7) == "endpoint" &&
                at(9) == "allowed-ips" && at(11) == "persistent-keepalive" && at(12) == "25") {
                return guarded([&] { return setPeer(at(2), at(4), at(6), at(8), at(10)); });
            }
            break;
        default: break;
    }
    return fail(Error::plain("unsupported operation"));
}

// One line, formatted whole and written with one request; a failure to write
// it changes nothing. A message may carry bytes from outside the tool (a
// daemon's answer, names from the command line): its control characters are
// escaped (message_text.hpp says which, and for which terminals that suffices).
void writeErrorLine(std::string_view prefix, std::string_view message) {
    std::string line;
    line.reserve(prefix.size() + message.size() + 1);
    line += prefix;
    appendWithoutControls(line, message);
    line += '\n';
    (void)standardError.write(line.data(), line.size());
}

}  // namespace
}  // namespace divuroz

int main(int argc, char** argv) {
    using namespace divuroz;
    const Result<> hardened = forbidCoreDumpsAndTracing();
    prepareStandardStreams();

    // An empty argument vector has no program name to skip; it is treated as
    // an empty argument list.
    std::span<char* const> args;
    if (argc > 0) args = std::span<char* const>(argv + 1, static_cast<std::size_t>(argc - 1));

    auto result = run(args, hardened);
    if (result) return 0;
    writeErrorLine("Divuroz ErirEdadu: ", result.error().message);
    return 1;
}
