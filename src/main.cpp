// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Entry point: the argument grammar, dispatch to the command bodies, and the
// error line with the exit status.
#include <span>
#include <string>
#include <string_view>

#include "commands/commands.hpp"
#include "domain/utf8.hpp"
#include "error.hpp"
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
// daemon's answer, names from the command line), so control characters are
// escaped: the line stays one line and reaches no terminal as a control
// sequence. They are the C0 bytes below 0x20, 0x7F, and the C1 controls,
// both as bytes 0x80-0x9F that are no part of valid UTF-8 and as the UTF-8
// of U+0080-U+009F (two bytes, both escaped). Every other byte is written as
// it is, the UTF-8 of every other character included.
void writeErrorLine(std::string_view prefix, std::string_view message) {
    std::string line;
    line.reserve(prefix.size() + message.size() + 1);
    line += prefix;
    for (std::size_t i = 0; i < message.size();) {
        const auto byte = static_cast<unsigned char>(message[i]);
        if (byte >= 0x20 && byte < 0x7F) {  // printable ASCII, most of any message
            line += message[i++];
            continue;
        }
        // A byte that is no part of valid UTF-8 stands for itself.
        char32_t character = byte;
        std::size_t length = 1;
        if (byte >= 0x80) {
            char32_t decoded = 0;
            if (const std::size_t sequence = decodeUtf8(message.substr(i), decoded); sequence != 0) {
                character = decoded;
                length = sequence;
            }
        }
        const std::string_view bytes = message.substr(i, length);
        i += length;
        if (character < 0x20 || (character >= 0x7F && character <= 0x9F)) {
            for (const char c : bytes) appendEscapedByte(line, static_cast<unsigned char>(c));
        } else {
            line += bytes;
        }
    }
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
