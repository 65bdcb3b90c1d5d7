#include "client/get.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include "client/reply_failure.hpp"
#include "domain/address.hpp"
#include "domain/keys.hpp"
#include "platform/unix_socket.hpp"

namespace divuroz {

namespace {

enum class Rule { Ignore, Errno, PublicKey, Integer, WireKey, Endpoint, Prefix };

Rule interfaceRule(std::string_view key) {
    if (key == "private_key") return Rule::WireKey;
    if (key == "listen_port" || key == "fwmark") return Rule::Integer;
    return Rule::Ignore;
}

Rule peerRule(std::string_view key) {
    if (key == "allowed_ip") return Rule::Prefix;
    if (key == "endpoint") return Rule::Endpoint;
    if (key == "preshared_key") return Rule::WireKey;
    if (key == "last_handshake_time_sec" || key == "last_handshake_time_nsec" || key == "tx_bytes" ||
        key == "rx_bytes" || key == "persistent_keepalive_interval" || key == "protocol_version") {
        return Rule::Integer;
    }
    return Rule::Ignore;
}

// An optional sign and one or more ASCII digits, within the signed 64-bit range.
Result<std::int64_t> parseInteger(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    auto failure = [&](std::string_view why) {
        return fail(concat("invalid integer ", quoteBytes(text), ": ", why));
    };
    if (digits.empty()) return failure("invalid syntax");
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t value = 0;
    bool overflow = false;
    for (char c : digits) {
        if (c < '0' || c > '9') return failure("invalid syntax");
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (limit - digit) / 10) overflow = true;
        if (!overflow) value = value * 10 + digit;
    }
    if (overflow) return failure("value out of range");
    if (negative) return static_cast<std::int64_t>(0 - value);
    return static_cast<std::int64_t>(value);
}

// Checks one value; a failure is the error to record.
std::optional<Error> validate(Rule rule, std::string_view value) {
    switch (rule) {
        case Rule::Errno: {
            auto number = parseInteger(value);
            if (!number) return number.error();
            if (*number != 0) {
                return replyFailure(concat("errno=", std::to_string(*number)));
            }
            return std::nullopt;
        }
        case Rule::Integer:
            if (auto number = parseInteger(value); !number) return number.error();
            return std::nullopt;
        case Rule::PublicKey:
        case Rule::WireKey:
            if (auto key = decodeKeyWire(value); !key) return key.error();
            return std::nullopt;
        case Rule::Endpoint:
            if (auto endpoint = resolveEndpoint(value); !endpoint) return endpoint.error();
            return std::nullopt;
        case Rule::Prefix:
            if (auto network = parseNetwork(value); !network) return network.error();
            return std::nullopt;
        case Rule::Ignore:
            return std::nullopt;
    }
    return std::nullopt;
}

// The malformed-line failure quotes the line, but never what follows the name
// of a key that holds a secret, with or without its "=": a faulty daemon must
// not put a key into an error line.
Error malformedLineFailure(std::string_view line) {
    for (std::string_view secretKey : {"private_key", "preshared_key"}) {
        if (!line.starts_with(secretKey)) continue;
        std::string shown(secretKey);
        if (line.substr(secretKey.size()).starts_with('=')) shown += '=';
        shown += "(hidden)";
        return Error::plain(concat("malformed reply line ", quoteBytes(shown)));
    }
    return Error::plain(concat("malformed reply line ", quoteBytes(line)));
}

class SocketSource final : public ByteSource {
public:
    SocketSource(int fd, std::string_view path) : fd_(fd), path_(path) {}
    Result<std::size_t> read(char* buffer, std::size_t size) override { return receive(fd_, buffer, size, path_); }

private:
    int fd_;
    std::string_view path_;
};

}  // namespace

std::string quoteBytes(std::string_view bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() + 2);
    out += '"';
    for (unsigned char c : bytes) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default:
                if (c >= 0x20 && c < 0x7F) {
                    out += static_cast<char>(c);
                } else {
                    out += "\\x";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                }
        }
    }
    out += '"';
    return out;
}

Result<> parseGetReply(ByteSource& source) {
    LineReader reader(source);
    bool peerLevel = false;
    std::optional<Error> recorded;
    for (;;) {
        auto next = reader.next();
        if (!next) return fail(std::move(next.error()));
        if (!*next || (*next)->empty()) break;  // end of data, or the empty line
        const std::string_view line = **next;

        const auto equals = line.find('=');
        if (equals == std::string_view::npos || line.find('=', equals + 1) != std::string_view::npos) {
            return fail(malformedLineFailure(line));
        }
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);

        Rule rule;
        if (key == "errno") {
            rule = Rule::Errno;
        } else if (key == "public_key") {
            rule = Rule::PublicKey;
            peerLevel = true;
        } else {
            rule = peerLevel ? peerRule(key) : interfaceRule(key);
        }
        // After the first failure, values are no longer examined.
        if (!recorded) recorded = validate(rule, value);
    }
    if (recorded) return fail(std::move(*recorded));
    return {};
}

Result<> queryInterface(std::string_view socketPath) {
    auto connection = connectUnix(socketPath);
    if (!connection) return fail(std::move(connection.error()));
    static constexpr char request[] = "get=1\n\n";
    if (auto sent = sendAll(connection->get(), request, sizeof request - 1, socketPath); !sent) return sent;
    SocketSource source(connection->get(), socketPath);
    return parseGetReply(source);
}

}  // namespace divuroz
