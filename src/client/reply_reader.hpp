// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The reader of a get reply (parseReply, declared in reply_rules.hpp): the
// loop of the grammar over the lines, with the checks of values that it
// calls. A private header: reply_rules.cpp includes it to build the reader
// that ships, and the tests' own source (tests/unit/reply_rules_exact.cpp)
// to build the reader with the exact rules alone. Everything else includes
// reply_rules.hpp.
#pragma once

#include <optional>
#include <string_view>

#include "client/reply_lines.hpp"
#include "client/reply_rules.hpp"
#include "domain/quick_checks.hpp"
#include "error.hpp"
#include "platform/byte_source.hpp"
#include "platform/padded_text.hpp"
#include "platform/resolve.hpp"

namespace divuroz {

// Whether a value passes its rule by the rule's quick check.
inline bool passesQuickly(Rule rule, PaddedText value) {
    switch (rule) {
        case Rule::Errno: return isPlainZero(value);
        case Rule::Integer: return isPlainInteger(value);
        case Rule::WireKey: return isKeyWire(value);
        case Rule::Endpoint: return isPlainEndpoint(value);
        case Rule::Network: return isPlainNetwork(value);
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

// The loop over the lines: split at the only "=", route by the key, check
// the value.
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
            // A key line in wire form is matched by a quick check, which
            // passes its value by the wire-form rule and spares the framing
            // the scan of its digits; every other line is taken by the
            // framing.
            bool wireKeyPassed = false;
            const Line line = [&] {
                if constexpr (Values::quick) {
                    const PaddedText ahead = lines.ahead();
                    if (const KeyLineMatch keyLine = matchWireKeyLine(ahead)) {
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
