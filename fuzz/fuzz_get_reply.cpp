// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The reader of a get reply, fed in pieces whose sizes the input chooses.
//
// Input layout (missing header bytes read as zero):
//   byte 0      flags: bit 0 the stream fails after its data instead of
//               ending; bit 1 a filler run is inserted (the next five header
//               bytes); bit 2 the filler is 65,536 bytes longer
//   byte 1      n, the number of piece sizes (low four bits)
//   n bytes     piece sizes, used in turn; 0 hands out all that is asked for
//   [5 bytes]   filler: length (two bytes, big-endian), byte value, position
//               in the reply (two bytes, big-endian, modulo its length + 1)
//   the rest    the reply
// The filler lets short inputs make lines around the 65,535-byte limit.
//
// Endpoint names and services are answered by the offline resolver of the
// test support (doubles::OfflineResolver: gateway.test, v6first.test,
// v6only.test, v4only.test; wireguard, domain), so no input is skipped;
// no_lookup.cpp makes sure that the system's resolver is never reached.
//
// The reader that ships (quick checks first) and the reader with the exact
// rules alone must give every input the same outcome and a byte-identical
// message. Both are checked against a reference reader built from the reply
// rules: the outcome (success, read failure, over-long line, malformed line,
// or the first failing value and its failure); that reads never ask for
// zero bytes or for more than the reader's buffer holds, into a buffer that
// is all addressable, and stop after the end or a failure; that a malformed
// line's failure quotes the line but hides everything after the name of a
// secret key; and that quoteBytes is printable and reversible.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/reply_lines.hpp"
#include "client/reply_reader.hpp"
#include "client/reply_rules.hpp"
#include "domain/address.hpp"
#include "domain/keys.hpp"
#include "fuzz_support.hpp"
#include "memory_source.hpp"
#include "message_text.hpp"
#include "offline_resolver.hpp"

namespace {

using fuzz::check;
using fuzz::violation;

constexpr std::string_view injectedFailure = "read fuzz-socket: input/output error";
constexpr std::string_view tooLongFailure = "reply line too long";
constexpr std::size_t maxLine = 65535;

// ---- reference reader -----------------------------------------------------

enum class Rule { Ignore, Errno, Integer, WireKey, Endpoint, Network };

Rule refRule(std::string_view key, bool peerLevel) {
    if (key == "errno") return Rule::Errno;
    if (key == "public_key") return Rule::WireKey;
    if (!peerLevel) {
        if (key == "private_key") return Rule::WireKey;
        if (key == "listen_port" || key == "fwmark") return Rule::Integer;
        return Rule::Ignore;
    }
    if (key == "preshared_key") return Rule::WireKey;
    if (key == "endpoint") return Rule::Endpoint;
    if (key == "allowed_ip") return Rule::Network;
    if (key == "last_handshake_time_sec" || key == "last_handshake_time_nsec" || key == "tx_bytes" ||
        key == "rx_bytes" || key == "persistent_keepalive_interval" || key == "protocol_version") {
        return Rule::Integer;
    }
    return Rule::Ignore;
}

bool refWireKey(std::string_view value) {
    return value.size() == 64 && value.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

const doubles::OfflineResolver resolver;

// The resolution rule with the offline resolver's names and services.
bool refEndpoint(std::string_view value) {
    if (value.empty()) return true;
    auto parts = fuzz::refSplitHostPort(value);
    if (!parts) return false;
    const std::string_view host = parts->host, port = parts->port;
    if (fuzz::portIsNumeric(port) ? !fuzz::refPort(port) : !resolver.udpPort(port)) return false;
    return fuzz::hostIsLiteral(host) || resolver.hostAddresses(host).has_value();
}

struct Expected {
    enum Kind { Success, ReadFailure, TooLong, Malformed, Recorded } kind = Success;
    std::string_view line;     // Malformed: the line
    Rule rule = Rule::Ignore;  // Recorded: the rule and the value that failed
    std::string_view value;

    static Expected of(Kind kind) {
        Expected e;
        e.kind = kind;
        return e;
    }
    static Expected malformed(std::string_view line) {
        Expected e = of(Malformed);
        e.line = line;
        return e;
    }
    static Expected recorded(Rule rule, std::string_view value) {
        Expected e = of(Recorded);
        e.rule = rule;
        e.value = value;
        return e;
    }
};

Expected refRead(std::string_view stream, bool failAtEnd) {
    std::optional<Expected> recorded;
    bool peerLevel = false;
    std::size_t position = 0;
    for (;;) {
        std::string_view line;
        bool lastLine = false;  // the bytes left at the end, without a line feed
        const std::size_t feed = stream.find('\n', position);
        if (feed != std::string_view::npos) {
            if (feed - position > maxLine) return Expected::of(Expected::TooLong);
            line = stream.substr(position, feed - position);
            position = feed + 1;
        } else {
            const std::size_t left = stream.size() - position;
            if (left > maxLine) return Expected::of(Expected::TooLong);
            if (left == 0) break;
            line = stream.substr(position);
            position = stream.size();
            lastLine = true;
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // An empty last line before a read failure does not end the reply:
        // the reply is over with that failure.
        if (line.empty() && lastLine && failAtEnd) break;
        if (line.empty()) return recorded ? *recorded : Expected{};

        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || line.find('=', equals + 1) != std::string_view::npos) {
            return Expected::malformed(line);
        }
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        const Rule rule = refRule(key, peerLevel);
        if (key == "public_key") peerLevel = true;
        if (recorded) continue;
        bool passes = true;
        switch (rule) {
            case Rule::Ignore: break;
            case Rule::Errno: passes = fuzz::refInteger(value) == 0; break;
            case Rule::Integer: passes = fuzz::refInteger(value).has_value(); break;
            case Rule::WireKey: passes = refWireKey(value); break;
            case Rule::Endpoint: passes = refEndpoint(value); break;
            case Rule::Network: passes = fuzz::refNetwork(value).has_value(); break;
        }
        if (!passes) recorded = Expected::recorded(rule, value);
    }
    if (failAtEnd) return Expected::of(Expected::ReadFailure);
    return recorded ? *recorded : Expected{};
}

std::string unquote(std::string_view quoted) {
    std::string out;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] != '\\') {
            out += quoted[i];
            continue;
        }
        const char c = quoted[++i];
        switch (c) {
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'n': out += '\n'; break;
            case 'x':
                out += static_cast<char>(std::stoi(std::string(quoted.substr(i + 1, 2)), nullptr, 16));
                i += 2;
                break;
            default: out += c;
        }
    }
    return out;
}

void checkQuoteBytes(std::string_view bytes) {
    const std::string quoted = divuroz::quoteBytes(bytes);
    check(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"', "quoteBytes puts double quotes around");
    for (unsigned char c : quoted) check(c >= 0x20 && c < 0x7f, "quoteBytes is printable ASCII", quoted);
    check(unquote(quoted) == bytes, "quoteBytes is reversible", quoted);
}

void checkOutcome(const divuroz::Result<>& result, const Expected& expected, std::string_view stream) {
    const std::string message = result ? std::string() : result.error().message;
    switch (expected.kind) {
        case Expected::Success: check(result.has_value(), "the reply is accepted", message); return;
        case Expected::ReadFailure:
            check(!result && message == injectedFailure && result.error().code == EIO,
                  "a read failure is passed up unchanged", message);
            return;
        case Expected::TooLong: check(!result && message == tooLongFailure, "an over-long line fails", message); return;
        case Expected::Malformed: {
            check(!result && message.starts_with("malformed reply line "), "a malformed line fails", message);
            const std::string_view line = expected.line;
            // A line that starts with the name of a secret key shows only that
            // name (and its "=", if one follows it): never what comes after.
            std::string shown(line);
            for (std::string_view secret : {"private_key", "preshared_key"}) {
                if (!line.starts_with(secret)) continue;
                shown = std::string(secret) + (line.substr(secret.size()).starts_with('=') ? "=" : "") + "(hidden)";
                break;
            }
            check(message == "malformed reply line " + divuroz::quoteBytes(shown),
                  "a malformed line's failure quotes the line, secrets hidden", message);
            return;
        }
        case Expected::Recorded: break;
    }
    check(!result, "a failing value fails the reply", std::string(expected.value));
    const std::string_view value = expected.value;
    switch (expected.rule) {
        case Rule::Errno:
            if (auto number = fuzz::refInteger(value)) {
                check(message.starts_with("read: ") && message.ends_with("errno=" + std::to_string(*number)),
                      "a non-zero errno gives the daemon error", message);
                return;
            }
            [[fallthrough]];
        case Rule::Integer:
            check(message.starts_with("invalid integer " + divuroz::quoteBytes(value) + ": "),
                  "an integer failure names the value", message);
            return;
        case Rule::WireKey: {
            auto key = divuroz::decodeKeyWire(value);
            check(!key && message == key.error().message, "a key failure is decodeKeyWire's", message);
            return;
        }
        case Rule::Endpoint: {
            auto endpoint = divuroz::resolveEndpoint(value, resolver);
            check(!endpoint && message == endpoint.error().message, "an endpoint failure is resolveEndpoint's",
                  message);
            return;
        }
        case Rule::Network:
            check(message == "invalid CIDR address: " + std::string(value), "a network failure names the value",
                  message);
            return;
        case Rule::Ignore: break;
    }
    violation("an ignored value was recorded", stream.substr(0, 200));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    auto next = [&]() -> std::size_t { return at < size ? data[at++] : 0; };
    const std::size_t flags = next();
    const std::size_t count = next() & 15;
    std::vector<std::size_t> pieces;
    for (std::size_t i = 0; i < count; ++i) pieces.push_back(next());
    std::size_t fillerLength = 0, fillerPosition = 0;
    char fillerByte = 0;
    if (flags & 2) {
        fillerLength = next() << 8;
        fillerLength |= next();
        if (flags & 4) fillerLength += 65536;
        fillerByte = static_cast<char>(next());
        fillerPosition = next() << 8;
        fillerPosition |= next();
    }
    const std::string_view reply = fuzz::asText(data + at, size - at);
    fillerPosition %= reply.size() + 1;

    std::string stream;
    stream.reserve(reply.size() + fillerLength);
    stream.append(reply.substr(0, fillerPosition));
    stream.append(fillerLength, fillerByte);
    stream.append(reply.substr(fillerPosition));

    checkQuoteBytes(reply);

    const bool failAtEnd = flags & 1;
    const auto failure = failAtEnd ? std::optional(divuroz::Error::system("read", "fuzz-socket", EIO)) : std::nullopt;
    doubles::MemorySource quickSource(stream, pieces, failure), exactSource(stream, pieces, failure);
    const auto quick = divuroz::parseGetReply(quickSource, resolver);
    const auto exact = divuroz::parseReply<divuroz::ExactValues>(exactSource, resolver);
    check(quick.has_value() == exact.has_value() &&
              (quick || (quick.error().message == exact.error().message && quick.error().code == exact.error().code)),
          "the reader with quick checks and the exact reader agree", quick ? "accepted" : quick.error().message);
    for (const doubles::MemorySource* source : {&quickSource, &exactSource}) {
        check(!source->readAfterEnd(), "no read after the end of the data or a read failure");
        check(!source->unaddressableBuffer(), "a read's buffer is all addressable");
        for (const auto& read : source->reads()) {
            check(read.asked > 0, "a read asks for at least one byte");
            check(read.asked <= divuroz::replyBytesHeld, "a read fits the reader's buffer");
        }
    }
    checkOutcome(quick, refRead(stream, failAtEnd), stream);
    return 0;
}
