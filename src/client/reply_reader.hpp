// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The grammar of a daemon's get reply, in three steps for each line: split
// it at its "=", route it by its key and the reply's level, and check its
// value by the rule of its key, with a quick check first and the exact rule
// where that does not pass. A private header: reply_rules.cpp includes it to
// build the reader that ships (parseGetReply), and the tests' own source
// (tests/unit/reply_rules_exact.cpp) to build the reader with the exact rules
// alone, which the tests and fuzzers compare with it. Everything else
// includes reply_rules.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "client/reply_lines.hpp"
#include "domain/keys.hpp"
#include "domain/quick_checks.hpp"
#include "error.hpp"
#include "platform/byte_source.hpp"
#include "platform/padded_text.hpp"
#include "platform/resolve.hpp"

namespace divuroz {

// The rules of values. Network is that of an allowed network,
// "address/length" (parseNetwork, whose failure calls it a CIDR address).
// Ignored is the rule of a secret's key at the level where it is not
// recognised: its value is not examined, yet its line is wiped.
enum class Rule : std::uint8_t { Errno, Integer, WireKey, Endpoint, Network, Ignored };

// How a reader checks values. The reader that ships, parseGetReply, tries the
// quick checks first; a reader with ExactValues applies the exact rules
// alone. The two must agree on every reply.
struct QuickValues {
    static constexpr bool quick = true;
};
struct ExactValues {
    static constexpr bool quick = false;
};

// The key table. Hands the rule of a key known at the current level to
// `check`, and nothing for any other key; for the two keys whose values are
// secrets, "private_key" and "preshared_key", it adds `true` after the rule,
// at either level (Rule::Ignored at the other). "errno" is looked up first,
// then "public_key", which moves the reply to peer level whatever its value,
// then the keys of the level. Each arm calls `check` with a rule known where
// it stands, so that the value's check is chosen there, with no second
// branch on the rule.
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
            if (peerLevel && key == "allowed_ip") return check(Rule::Network);
            break;
        case 11:
            if (key == "private_key") {
                if (peerLevel) return check(Rule::Ignored, true);
                return check(Rule::WireKey, true);
            }
            if (!peerLevel && key == "listen_port") return check(Rule::Integer);
            break;
        case 13:
            if (key == "preshared_key") {
                if (!peerLevel) return check(Rule::Ignored, true);
                return check(Rule::WireKey, true);
            }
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

// The quick check of a key in wire form (isKeyWire), kept out of line: a
// value that may be a secret is read in a frame of its own, below the
// reader's, where the wipe of a secret line reaches whatever it left behind.
bool passesWireForm(PaddedText value);

// A value of 64 zeros: no key at all, but how a daemon shows a peer without
// a preshared key. Its line need not be wiped. Out of line, as above.
bool isZeroKeyWire(PaddedText value);

// Whether a value passes its rule by the rule's quick check.
inline bool passesQuickly(Rule rule, PaddedText value) {
    switch (rule) {
        case Rule::Errno: return isPlainZero(value);
        case Rule::Integer: return isPlainInteger(value);
        case Rule::WireKey: return passesWireForm(value);
        case Rule::Endpoint: return isPlainEndpoint(value);
        case Rule::Network: return isPlainNetwork(value);
        case Rule::Ignored: return true;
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

// The reader of a reply, checking values as Values says: the loop over the
// lines, which splits each at its only "=", routes it by its key and checks
// its value. Kept out of line, so that each reader is one function of its
// own; reply_rules.cpp builds the one that ships, and only the tests build
// the other.
template <class Values>
[[gnu::noinline]] Result<> parseReply(ByteSource& source, const Resolver& resolver) {
    LineReader reader(source);
    bool peerLevel = false;
    std::optional<Error> recorded;
    // After the first failure, values are no longer examined.
    auto checkValue = [&](Rule rule, PaddedText value) {
        if (recorded || rule == Rule::Ignored) return;
        if constexpr (Values::quick) {
            if (passesQuickly(rule, value)) [[likely]] {
                return;
            }
        }
        recorded = exactFailure(rule, value.view(), resolver);
    };
    // The quick path of a key line in wire form: the framing hands its 64
    // digits to the quick check and, where they pass, takes the line
    // without a scan of them. The exact reader vouches for nothing.
    auto vouchForKey = [](PaddedText value) { return Values::quick && passesWireForm(value); };
    for (;;) {
        auto more = reader.fill();
        if (!more) return fail(std::move(more.error()));
        if (!*more) break;  // the end of the data
        PendingLines lines = reader.lines();
        do {
            const Line line = lines.next<keyWireSize>(vouchForKey);
            // An empty line, which has no "=", ends the reply.
            if (!line.oneEquals) [[unlikely]] {
                if (!line.text.empty()) return fail(malformedLineFailure(line.text.view()));
                if (recorded) return fail(std::move(*recorded));
                return {};
            }
            const PaddedText value = line.text.from(line.equals + 1);
            route(line.text.view().substr(0, line.equals), peerLevel, [&](Rule rule, bool secret = false) {
                // A vouched value has passed the wire-form rule already.
                if (rule != Rule::WireKey || !line.valueVouched) checkValue(rule, value);
                // The daemon's secrets are gone from the buffer before the
                // next read, which may wait.
                if (secret && !isZeroKeyWire(value)) reader.wipeLine(lines);
            });
        } while (!lines.empty());
    }
    if (recorded) return fail(std::move(*recorded));
    return {};
}

// Built by reply_rules.cpp and by the tests' source respectively.
extern template Result<> parseReply<QuickValues>(ByteSource& source, const Resolver& resolver);
extern template Result<> parseReply<ExactValues>(ByteSource& source, const Resolver& resolver);

}  // namespace divuroz
