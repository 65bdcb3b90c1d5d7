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

#include <cstddef>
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

// A key's name as routing compares it: its length and the little-endian
// words of its bytes at 0, 8 and 16 and of its last 8, those past its end
// as zero; made when compiling.
struct KeyName {
    std::size_t size = 0;
    std::uint64_t words[4] = {};  // at 0, 8, 16, and size - 8 (for a size of 8 or more)
    consteval KeyName(std::string_view name) : size(name.size()) {
        auto word = [&](std::size_t at) {
            std::uint64_t w = 0;
            for (std::size_t i = 0; i < 8 && at + i < name.size(); ++i) {
                w |= std::uint64_t{static_cast<unsigned char>(name[at + i])} << (8 * i);
            }
            return w;
        };
        words[0] = word(0);
        words[1] = word(8);
        words[2] = word(16);
        words[3] = size >= 8 ? word(size - 8) : 0;
    }
    template <std::size_t N>
    // NOLINTNEXTLINE(google-explicit-constructor, hicpp-explicit-conversions): a name is written as its literal
    consteval KeyName(const char (&name)[N]) : KeyName(std::string_view(name, N - 1)) {}
};

// The key table. Hands the rule of a key known at the current level to
// `check`, and nothing for any other key; for the two keys whose values are
// secrets, "private_key" and "preshared_key", it adds `true` after the rule,
// at either level (Rule::Ignored at the other). "errno" is looked up first,
// then "public_key", which moves the reply to peer level whatever its value,
// then the keys of the level. A key is told by its length and one load of 8
// bytes (two for the longer keys, the second overlapping the first where
// the key is shorter than 16, up to four), compared with the words of the
// names. Each arm calls `check` with a rule known where it stands, so that
// the value's check is chosen there, with no second branch on the rule.
template <class Check>
[[gnu::always_inline]] inline void route(PaddedText key, bool& peerLevel, Check&& check) {
    // Every key is followed by its line's "=" and the rest of the buffer: 8
    // bytes from any place in it are readable.
    const char* const k = key.reach(8);
    const std::uint64_t first = littleEndianWord(k);
    // Whether the key is `name`, whose length it has.
    auto is = [&](KeyName name) {
        const std::size_t size = name.size;
        if (size < 8) return (first & ((std::uint64_t{1} << (8 * size)) - 1)) == name.words[0];
        if (first != name.words[0]) return false;
        const bool last = littleEndianWord(key.reach(size) + size - 8) == name.words[3];
        if (size <= 16) return last;
        if (littleEndianWord(k + 8) != name.words[1]) return false;
        return last && (size <= 24 || littleEndianWord(k + 16) == name.words[2]);
    };
    switch (key.size()) {
        case 5:
            if (is("errno")) return check(Rule::Errno);
            break;
        case 6:
            if (!peerLevel && is("fwmark")) return check(Rule::Integer);
            break;
        case 8:
            if (peerLevel && is("endpoint")) return check(Rule::Endpoint);
            if (peerLevel && (is("tx_bytes") || is("rx_bytes"))) return check(Rule::Integer);
            break;
        case 10:
            if (is("public_key")) {
                peerLevel = true;
                return check(Rule::WireKey);
            }
            if (peerLevel && is("allowed_ip")) return check(Rule::Network);
            break;
        case 11:
            if (is("private_key")) {
                if (peerLevel) return check(Rule::Ignored, true);
                return check(Rule::WireKey, true);
            }
            if (!peerLevel && is("listen_port")) return check(Rule::Integer);
            break;
        case 13:
            if (is("preshared_key")) {
                if (!peerLevel) return check(Rule::Ignored, true);
                return check(Rule::WireKey, true);
            }
            break;
        case 16:
            if (peerLevel && is("protocol_version")) return check(Rule::Integer);
            break;
        case 23:
            if (peerLevel && is("last_handshake_time_sec")) return check(Rule::Integer);
            break;
        case 24:
            if (peerLevel && is("last_handshake_time_nsec")) return check(Rule::Integer);
            break;
        case 29:
            if (peerLevel && is("persistent_keepalive_interval")) return check(Rule::Integer);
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

// The arm of the reader's loop that takes a routed line is inlined into the
// loop, as wipeLine is: the wipe of a secret line starts below the frame that
// it is inlined into. Called out of line, the arm would wipe below its own
// frame only, which may lie over the copies that the loop's calls (the
// vouching for a value among them) left, and clear registers that it then
// restores. An optimising build inlines it unasked; the builds that check the
// code's expectations (Debug, sanitizers), where compilers call it, are told
// to. Telling an optimising build too would move its code for nothing.
#if defined(DIVUROZ_CHECKED)
#define DIVUROZ_INLINE_ARM __attribute__((always_inline))
#else
#define DIVUROZ_INLINE_ARM
#endif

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
    // After the first failure, values are no longer examined by the exact
    // rules. The quick checks, which have no effect but their answer, run
    // before that is asked: most values pass them.
    auto checkValue = [&](Rule rule, PaddedText value) {
        if (rule == Rule::Ignored) return;
        if constexpr (Values::quick) {
            if (passesQuickly(rule, value)) [[likely]] {
                return;
            }
        }
        if (!recorded) recorded = exactFailure(rule, value.view(), resolver);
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
            const bool vouched = line.valueVouched;
            route(line.text.first(line.equals), peerLevel, [&](Rule rule, bool secret = false) DIVUROZ_INLINE_ARM {
                // A vouched value has passed the wire-form rule already.
                if (rule != Rule::WireKey || !vouched) checkValue(rule, value);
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
