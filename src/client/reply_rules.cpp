// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "client/reply_rules.hpp"

#include <string>

#include "client/reply_failure.hpp"
#include "client/reply_reader.hpp"
#include "domain/address.hpp"
#include "domain/integer.hpp"
#include "domain/keys.hpp"
#include "message_text.hpp"

namespace divuroz {

// The reader that ships.
template Result<> parseReply<QuickValues>(ByteSource& source, const Resolver& resolver);

[[gnu::noinline]] bool passesWireForm(PaddedText value) { return isKeyWire(value); }

[[gnu::noinline]] bool isZeroKeyWire(PaddedText value) {
    if (value.size() != keyWireSize) return false;
    // Eight words at once rather than a loop over the digits: a daemon sends
    // such a line for every peer.
    const char* const digits = value.reach(keyWireSize);
    constexpr std::uint64_t zeros = 0x3030303030303030;  // "00000000"
    std::uint64_t differ = 0;
    for (std::size_t at = 0; at < keyWireSize; at += sizeof differ) differ |= littleEndianWord(digits + at) ^ zeros;
    return differ == 0;
}

Result<> parseGetReply(ByteSource& source, const Resolver& resolver) {
    return parseReply<QuickValues>(source, resolver);
}

// Kept out of line, away from the loop over the lines: it is rarely needed.
[[gnu::noinline]] std::optional<Error> exactFailure(Rule rule, std::string_view value, const Resolver& resolver) {
    switch (rule) {
        case Rule::Errno: {
            auto number = parseInteger(value);
            if (!number) return std::move(number.error());
            if (*number != 0) return replyFailure(concat("errno=", std::to_string(*number)));
            return std::nullopt;
        }
        case Rule::Integer:
            if (auto number = parseInteger(value); !number) return std::move(number.error());
            return std::nullopt;
        case Rule::WireKey:
            if (auto key = decodeKeyWire(value); !key) return std::move(key.error());
            return std::nullopt;
        case Rule::Endpoint:
            if (auto endpoint = resolveEndpoint(value, resolver); !endpoint) return std::move(endpoint.error());
            return std::nullopt;
        case Rule::Network:
            if (auto network = parseNetwork(value); !network) return std::move(network.error());
            return std::nullopt;
        case Rule::Ignored: return std::nullopt;
    }
    return std::nullopt;
}

// A faulty daemon must not put a key into an error line: a line that starts
// with the name of a secret key is shown up to that name and the "=" after
// it, if there is one.
[[gnu::cold]] Error malformedLineFailure(std::string_view line) {
    for (std::string_view secretKey : {"private_key", "preshared_key"}) {
        if (!line.starts_with(secretKey)) continue;
        std::string shown(secretKey);
        if (line.substr(secretKey.size()).starts_with('=')) shown += '=';
        shown += "(hidden)";
        return Error::plain(concat("malformed reply line ", quoteBytes(shown)));
    }
    return Error::plain(concat("malformed reply line ", quoteBytes(line)));
}

}  // namespace divuroz
