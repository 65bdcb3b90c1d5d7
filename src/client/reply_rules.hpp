// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The grammar of a daemon's get reply, in three steps for each line: split
// it at its "=", route it by its key and the reply's level, and check its
// value by the rule of its key, with a quick check first and the exact rule
// where that does not pass.
#pragma once

#include <cstdint>
#include <string_view>

#include "error.hpp"
#include "platform/byte_source.hpp"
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

// The rules of values. Network is that of an allowed network,
// "address/length" (parseNetwork, whose failure calls it a CIDR address).
enum class Rule : std::uint8_t { Errno, Integer, WireKey, Endpoint, Network };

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

// The reader of a reply, checking values as Values says; parseGetReply is
// parseReply<QuickValues>. Kept out of line, so that each reader is one
// function of its own. Its loop over the lines is in client/reply_reader.hpp,
// which reply_rules.cpp includes to build the reader that ships, and which
// only the tests' own source of the exact-only reader includes besides: the
// tool cannot build that one.
template <class Values>
[[gnu::noinline]] Result<> parseReply(ByteSource& source, const Resolver& resolver);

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
            if (peerLevel && key == "allowed_ip") return check(Rule::Network);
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

}  // namespace divuroz
