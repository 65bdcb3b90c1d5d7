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

enum class Rule { Errno, Integer, WireKey, Endpoint, Prefix };

// Finds the rule of a key at the current level, by its length and then its
// bytes, and hands it to `judge`; keys without a rule are not handed on.
// "public_key" moves the reply to peer level, whatever its value. Each arm
// calls `judge` with a rule known where it stands, so that the value's check
// is chosen there, with no second branch on the rule.
template <class Judge>
void route(std::string_view key, bool& peerLevel, Judge&& judge) {
    switch (key.size()) {
        case 5:
            if (key == "errno") return judge(Rule::Errno);
            break;
        case 6:
            if (!peerLevel && key == "fwmark") return judge(Rule::Integer);
            break;
        case 8:
            if (peerLevel && key == "endpoint") return judge(Rule::Endpoint);
            if (peerLevel && (key == "tx_bytes" || key == "rx_bytes")) return judge(Rule::Integer);
            break;
        case 10:
            if (key == "public_key") {
                peerLevel = true;
                return judge(Rule::WireKey);
            }
            if (peerLevel && key == "allowed_ip") return judge(Rule::Prefix);
            break;
        case 11:
            if (!peerLevel && key == "private_key") return judge(Rule::WireKey);
            if (!peerLevel && key == "listen_port") return judge(Rule::Integer);
            break;
        case 13:
            if (peerLevel && key == "preshared_key") return judge(Rule::WireKey);
            break;
        case 16:
            if (peerLevel && key == "protocol_version") return judge(Rule::Integer);
            break;
        case 23:
            if (peerLevel && key == "last_handshake_time_sec") return judge(Rule::Integer);
            break;
        case 24:
            if (peerLevel && key == "last_handshake_time_nsec") return judge(Rule::Integer);
            break;
        case 29:
            if (peerLevel && key == "persistent_keepalive_interval") return judge(Rule::Integer);
            break;
        default:
            break;
    }
}

// The failure that a value records under its rule, if any: the exact rules,
// for values that the quick checks below do not pass. Kept out of line, away
// from the loop over the lines, since it is rarely needed.
[[gnu::noinline]] std::optional<Error> failureOf(Rule rule, std::string_view value) {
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
            if (auto endpoint = resolveEndpoint(value); !endpoint) return std::move(endpoint.error());
            return std::nullopt;
        case Rule::Prefix:
            if (auto network = parseNetwork(value); !network) return std::move(network.error());
            return std::nullopt;
    }
    return std::nullopt;
}

// Whether a value passes its rule in one of the forms that daemons write; a
// value that does not is judged by failureOf. Integers of up to 18 digits
// are always in range.
bool passesQuickly(Rule rule, PaddedText value) {
    switch (rule) {
        case Rule::Errno: return value.text == "0";
        case Rule::Integer: return isPlainInteger(value);
        case Rule::WireKey: return isKeyWire(value);
        case Rule::Endpoint: return isPlainEndpoint(value);
        case Rule::Prefix: return isPlainNetwork(value);
    }
    return false;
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
    std::string out;
    out.reserve(bytes.size() + 2);
    out += '"';
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            appendEscapedByte(out, c);
        }
    }
    out += '"';
    return out;
}

Result<std::int64_t> parseInteger(std::string_view text) {
    const char* digits = text.data();
    const char* const end = digits + text.size();
    bool negative = false;
    if (digits != end && (*digits == '+' || *digits == '-')) {
        negative = *digits == '-';
        ++digits;
    }
    auto failure = [&](std::string_view why) {
        return fail(concat("invalid integer ", quoteBytes(text), ": ", why));
    };
    if (digits == end) return failure("invalid syntax");
    while (digits != end && *digits == '0') ++digits;  // leading zeros carry nothing
    // Up to 19 significant digits fit into 64 bits unsigned; past that the
    // value wraps, but is out of range anyway.
    std::uint64_t value = 0;
    for (const char* at = digits; at != end; ++at) {
        const unsigned digit = static_cast<unsigned char>(*at) - unsigned{'0'};
        if (digit > 9) return failure("invalid syntax");
        value = value * 10 + digit;
    }
    if (end - digits >= 19) {
        const std::uint64_t limit = (std::uint64_t{1} << 63) - (negative ? 0 : 1);
        if (end - digits > 19 || value > limit) return failure("value out of range");
    }
    return negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
}

bool isPlainInteger(PaddedText padded) {
    const std::string_view text = padded.text;
    const std::size_t size = text.size();
    if (size - 1 >= 18) return false;  // also when size is 0
    std::uint32_t digits = between(loadBlock(text.data()), '0', '9');
    if (size > blockSize) digits |= between(loadBlock(text.data() + blockSize), '0', '9') << 16;  // rare
    return (~digits & bitsBelow(size)) == 0;
}

Result<> parseGetReply(ByteSource& source) {
    LineReader reader(source);
    bool peerLevel = false;
    std::optional<Error> recorded;
    for (;;) {
        auto more = reader.fill();
        if (!more) return fail(std::move(more.error()));
        if (!*more) break;  // the end of the data
        const std::string_view lines = reader.lines();
        const char* at = lines.data();
        const char* const end = at + lines.size();
        do {
            std::string_view text;
            std::size_t equals;
            const Taken taken = takeUsualLine(at, text, equals);
            if (taken == Taken::none) [[unlikely]] {
                const TakenLine other = takeLine(at);
                at = other.next;
                if (other.line.text.empty()) {  // the empty line ends the reply
                    if (recorded) return fail(std::move(*recorded));
                    return {};
                }
                if (!other.line.oneEquals) return fail(malformedLineFailure(other.line.text));
                text = other.line.text;
                equals = other.line.equals;
            }
            const std::string_view value(text.data() + equals + 1, text.size() - equals - 1);
            route(text.substr(0, equals), peerLevel, [&](Rule rule) {
                // After the first failure, values are no longer examined; a
                // value taken as a wire key has passed that rule already.
                if (recorded || (rule == Rule::WireKey && taken == Taken::wireKey)) return;
                if (!passesQuickly(rule, PaddedText{value})) [[unlikely]] recorded = failureOf(rule, value);
            });
        } while (at != end);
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
