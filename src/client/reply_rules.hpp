// SPDX-License-Identifier: MIT
// The grammar of a daemon's get reply, in three steps for each line: split
// it at its "=", route it by its key and the reply's level, and check its
// value by the rule of its key, with a quick check first and the exact rule
// where that does not pass.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "client/reply_lines.hpp"
#include "domain/quick_checks.hpp"
#include "error.hpp"
#include "platform/byte_source.hpp"
#include "platform/padded_text.hpp"
#include "platform/resolve.hpp"

namespace divuroz {

// Reads the reply up to its first empty line or the end of the data. Every
// line is a key and a value joined by its only "="; the values of the keys
// known at the current level (interface, or peer from the first
// "public_key" on) are checked, and the first failure is kept while the
// rest of the reply is still read. A malformed or over-long line and a read
// failure end reading at once and take precedence. Endpoint names and
// services are looked up with the resolver.
Result<> parseGetReply(ByteSource& source, const Resolver& resolver = systemResolver());

// The rules of values.
enum class Rule : std::uint8_t { Errno, Integer, WireKey, Endpoint, Prefix };

// How a reader checks values. The reader that ships, parseGetReply, tries the
// quick checks first; a reader with ExactValues applies the exact rules
// alone. The two must agree on every reply; the second is built only by the
// tests and fuzzers that compare them.
struct QuickValues {
    static constexpr bool quick = true;
};
struct ExactValues {
    static constexpr bool quick = false;
};

// The key table. Hands the rule of a key known at the current level to
// `check`, and nothing for any other key; for the two keys whose values are
// secrets, "private_key" and "preshared_key", it adds `true` after the rule.
// "errno" is looked up first, then "public_key", which moves the reply to
// peer level whatever its value, then the keys of the level. Each arm calls
// `check` with a rule known where it stands, so that the value's check is
// chosen there, with no second branch on the rule.
template <class Check>
[[gnu::always_inline]] inline void route(std::string_view key, bool& peerLevel, Check&& check) {
    switch (key.size()) {
        case 5:
            if (key == "errno") return check(Rule::Errno);
            break;
        case 6:
            if (!peerLevel && key == "fwmark") return check(Rule::Integer);
            break;
        case 8:
            if (peerLevel && key == "endpoint") return check(Rule::Endpoint);
            if (peerLevel && (key == "tx_bytes" || key == "rx_bytes")) return check(Rule::Integer);
            break;
        case 10:
            if (key == "public_key") {
                peerLevel = true;
                return check(Rule::WireKey);
            }
            if (peerLevel && key == "allowed_ip") return check(Rule::Prefix);
            break;
        case 11:
            if (!peerLevel && key == "private_key") return check(Rule::WireKey, true);
            if (!peerLevel && key == "listen_port") return check(Rule::Integer);
            break;
        case 13:
            if (peerLevel && key == "preshared_key") return check(Rule::WireKey, true);
            break;
        case 16:
            if (peerLevel && key == "protocol_version") return check(Rule::Integer);
            break;
        case 23:
            if (peerLevel && key == "last_handshake_time_sec") return check(Rule::Integer);
            break;
        case 24:
            if (peerLevel && key == "last_handshake_time_nsec") return check(Rule::Integer);
            break;
        case 29:
            if (peerLevel && key == "persistent_keepalive_interval") return check(Rule::Integer);
            break;
        default: break;
    }
}

// Whether a value passes its rule by the rule's quick check.
inline bool passesQuickly(Rule rule, PaddedText value) {
    switch (rule) {
        case Rule::Errno: return isPlainZero(value);
        case Rule::Integer: return isPlainInteger(value);
        case Rule::WireKey: return isKeyWire(value);
        case Rule::Endpoint: return isPlainEndpoint(value);
        case Rule::Prefix: return isPlainNetwork(value);
    }
    return false;
}

// The failure that a value records under its rule by the exact rule, if
// any: parseInteger (for "errno" also the daemon error of a number other
// than 0), decodeKeyWire, resolveEndpoint or parseNetwork.
std::optional<Error> exactFailure(Rule rule, std::string_view value, const Resolver& resolver);

// The malformed-line failure: it quotes the line, but never what follows the
// name of a key that holds a secret.
Error malformedLineFailure(std::string_view line);

// The reader of a reply, checking values as Values says. Kept out of line,
// so that each reader is one function of its own.
template <class Values>
[[gnu::noinline]] Result<> parseReply(ByteSource& source, const Resolver& resolver) {
    LineReader reader(source);
    bool peerLevel = false;
    std::optional<Error> recorded;
    // After the first failure, values are no longer examined.
    auto checkValue = [&](Rule rule, PaddedText value) {
        if (recorded) return;
        if constexpr (Values::quick) {
            if (passesQuickly(rule, value)) [[likely]] {
                return;
            }
        }
        recorded = exactFailure(rule, value.view(), resolver);
    };
    for (;;) {
        auto more = reader.fill();
        if (!more) return fail(std::move(more.error()));
        if (!*more) break;  // the end of the data
        PendingLines lines = reader.lines();
        do {
            // A whole key line is found by a quick check, which passes its
            // value by the wire-form rule and spares the framing the scan of
            // its digits; every other line is taken by the framing.
            bool wireKeyPassed = false;
            const Line line = [&] {
                if constexpr (Values::quick) {
                    const PaddedText ahead = lines.ahead();
                    if (const WholeLine keyLine = wholeKeyLine(ahead)) {
                        lines.stepPast(keyLine.length);
                        wireKeyPassed = true;
                        return Line{ahead.first(keyLine.length - 1), keyLine.equals, true};
                    }
                }
                return lines.next();
            }();
            // Split at the only "=", route by the key, check the value. An
            // empty line, which has no "=", ends the reply.
            if (!line.oneEquals) [[unlikely]] {
                if (!line.text.empty()) return fail(malformedLineFailure(line.text.view()));
                if (recorded) return fail(std::move(*recorded));
                return {};
            }
            const PaddedText value = line.text.from(line.equals + 1);
            route(line.text.view().substr(0, line.equals), peerLevel, [&](Rule rule, bool secret = false) {
                if (rule != Rule::WireKey || !wireKeyPassed) checkValue(rule, value);
                // The daemon's secrets are gone from the buffer before the
                // next read, which may wait.
                if (secret) reader.wipeSecretLine(lines);
            });
        } while (!lines.empty());
    }
    if (recorded) return fail(std::move(*recorded));
    return {};
}

}  // namespace divuroz
