// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "domain/address.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "offline_resolver.hpp"
#include "platform/inet.hpp"
#include "platform/resolve.hpp"

using namespace divuroz;
using namespace std::string_literals;

namespace {

// A text that does not parse records a failure and gives an empty address. ASSERT is no choice
// here, because it returns without a value and so works only in void functions.
IpAddress ipv6(std::string_view text) {
    auto address = parseIPv6Literal(text);
    EXPECT_TRUE(address.has_value()) << text;
    return address.value_or(IpAddress{});
}

IpAddress ipv4(std::string_view text) {
    auto address = parseIPv4Literal(text);
    EXPECT_TRUE(address.has_value()) << text;
    return address.value_or(IpAddress{});
}

}  // namespace

// ---------------------------------------------------------------- splitHostPort

TEST(SplitHostPort, Accepted) {
    // Splitting is purely textual: brackets are dropped and neither part is checked. Empty hosts,
    // empty ports and "a b" as a port therefore pass here; resolveEndpoint judges them later.
    struct Case {
        std::string_view text, host, port;
    } cases[] = {
        {"192.0.2.1:700", "192.0.2.1", "700"},
        {"example.com:domain", "example.com", "domain"},
        {"[2001:db8::1]:700", "2001:db8::1", "700"},
        {"[fe80::1%en0]:700", "fe80::1%en0", "700"},
        {"[192.0.2.1]:700", "192.0.2.1", "700"},  // brackets around anything
        {"[]:700", "", "700"},
        {"[2001:db8::1]:", "2001:db8::1", ""},
        {"192.0.2.1:", "192.0.2.1", ""},
        {":700", "", "700"},
        {":", "", ""},
        {"host:+7", "host", "+7"},
        {"host:a b", "host", "a b"},  // the port part is taken as it stands
    };
    for (const auto& c : cases) {
        auto split = splitHostPort(c.text);
        // The streamed part is evaluated only when the assertion fails, so error() is not called
        // on a successful result.
        ASSERT_TRUE(split) << c.text << ": " << split.error().message;
        EXPECT_EQ(split->host, c.host) << c.text;
        EXPECT_EQ(split->port, c.port) << c.text;
    }
}

TEST(SplitHostPort, Refused) {
    // What follows the closing bracket decides the reason. The last colon of the text is right
    // there; a colon that is not the last, as in "]::700", means too many colons; any other
    // character, or the end, means a missing port. Brackets left over elsewhere are reported as
    // unexpected.
    struct Case {
        std::string_view text, reason;
    } cases[] = {
        {"192.0.2.1", "missing port in address"},
        {"", "missing port in address"},
        {"[2001:db8::1]", "missing port in address"},
        {"[2001:db8::1]x:700", "missing port in address"},
        {"[2001:db8::1]700:", "missing port in address"},
        {"[", "missing port in address"},  // no colon is checked first
        {"fd00::1:700", "too many colons in address"},
        {"2001:db8::1", "too many colons in address"},
        {"[2001:db8::1]::700", "too many colons in address"},
        {"[2001:db8::1]:700:1", "too many colons in address"},
        {"[2001:db8::1:700", "missing ']' in address"},
        {"[:", "missing ']' in address"},
        {"a[b:700", "unexpected '[' in address"},
        {"[a[b]:700", "unexpected '[' in address"},
        {"[:700", "missing ']' in address"},
        {"a]b:700", "unexpected ']' in address"},
        {"]:700", "unexpected ']' in address"},
        {"192.0.2.1:7]0", "unexpected ']' in address"},
        {"192.0.2.1:7[0", "unexpected '[' in address"},
        {"[a]:7]", "unexpected ']' in address"},
    };
    for (const auto& c : cases) {
        auto split = splitHostPort(c.text);
        ASSERT_FALSE(split) << c.text;
        // The message quotes the whole input, not just the part that is wrong.
        EXPECT_EQ(split.error().message, "address "s + std::string(c.text) + ": " + std::string(c.reason));
        EXPECT_EQ(split.error().code, 0);
    }
}

// ---------------------------------------------------------------- endpoints

TEST(EndpointResolution, LiteralsAndTheirTextForm) {
    struct Case {
        std::string_view text, formatted;
    } cases[] = {
        {"192.0.2.1:700", "192.0.2.1:700"},
        {"[fd00:0:0:0:0:0:0:1]:700", "[fd00::1]:700"},
        {"[fe80::1%en0]:700", "[fe80::1%en0]:700"},
        {"[::ffff:192.0.2.1]:700", "192.0.2.1:700"},
        {"[192.0.2.1]:700", "192.0.2.1:700"},
        {"[2001:DB8::A]:51820", "[2001:db8::a]:51820"},
        {"[::1.2.3.4]:700", "[::102:304]:700"},
        {"192.0.2.1:", "192.0.2.1:0"},
        {":700", ":700"},
        {"[]:700", ":700"},
        {"", ":0"},
        {":", ":0"},
        {"198.51.100.7:+700", "198.51.100.7:700"},
        {"198.51.100.7:-0", "198.51.100.7:0"},
        {"198.51.100.7:0", "198.51.100.7:0"},
        {"198.51.100.7:00700", "198.51.100.7:700"},
        {"198.51.100.7:65535", "198.51.100.7:65535"},
        {"203.0.113.255:1", "203.0.113.255:1"},
    };
    for (const auto& c : cases) {
        auto endpoint = resolveEndpoint(c.text);
        ASSERT_TRUE(endpoint) << c.text << ": " << endpoint.error().message;
        EXPECT_EQ(formatEndpoint(*endpoint), c.formatted) << c.text;
    }
}

TEST(EndpointResolution, LiteralValues) {
    auto v4 = resolveEndpoint("192.0.2.1:700");
    ASSERT_TRUE(v4);
    EXPECT_EQ(v4->address, ipv4("192.0.2.1"));
    EXPECT_EQ(v4->address.size, 4);
    EXPECT_EQ(v4->port, 700);
    EXPECT_EQ(v4->zone, "");

    auto zoned = resolveEndpoint("[fe80::1%en0]:700");
    ASSERT_TRUE(zoned);
    EXPECT_EQ(zoned->address, ipv6("fe80::1"));
    EXPECT_EQ(zoned->zone, "en0");

    // The zone is everything after the first '%'.
    auto twice = resolveEndpoint("[fe80::1%a%b]:1");
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->zone, "a%b");

    // A mapped address stays IPv6 inside but counts, and prints, as IPv4.
    auto mapped = resolveEndpoint("[::ffff:192.0.2.1]:700");
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->address.size, 16);
    EXPECT_TRUE(mapped->address.isIPv4());

    auto empty = resolveEndpoint("");
    ASSERT_TRUE(empty);
    // An entirely empty text is the zero endpoint here, although splitHostPort refuses the same
    // text for its missing port.
    EXPECT_EQ(*empty, UdpEndpoint{});

    auto noHost = resolveEndpoint(":700");
    ASSERT_TRUE(noHost);
    // Size 0 stands for "no address", which differs from an all-zero address of 4 or 16 bytes.
    EXPECT_EQ(noHost->address.size, 0);
    EXPECT_EQ(noHost->port, 700);
}

TEST(EndpointResolution, Refused) {
    // A text that cannot be split is quoted whole, a bad port by itself. 65536 is the first value
    // past the range, and the very long numbers must come out as invalid too instead of wrapping
    // round to some port that looks right.
    struct Case {
        std::string_view text, message;
    } cases[] = {
        {"192.0.2.1", "address 192.0.2.1: missing port in address"},
        {"fd00::1:700", "address fd00::1:700: too many colons in address"},
        {"[fd00::1:700", "address [fd00::1:700: missing ']' in address"},
        {"192.0.2.1:70000", "address 70000: invalid port"},
        {"192.0.2.1:65536", "address 65536: invalid port"},
        {"192.0.2.1:-1", "address -1: invalid port"},
        {"192.0.2.1:+65536", "address +65536: invalid port"},
        {"192.0.2.1:99999999999999999999999", "address 99999999999999999999999: invalid port"},
        {"192.0.2.1:-99999999999999999999999", "address -99999999999999999999999: invalid port"},
        {"[2001:db8::1]:70000", "address 70000: invalid port"},
    };
    for (const auto& c : cases) {
        auto endpoint = resolveEndpoint(c.text);
        ASSERT_FALSE(endpoint) << c.text;
        EXPECT_EQ(endpoint.error().message, c.message);
        EXPECT_EQ(endpoint.error().code, 0);
    }
}

TEST(EndpointResolution, BadPortIsReportedBeforeTheHostIsLookedUp) {
    // A host with an embedded NUL never reaches the resolver and fails on
    // its own, so the port's failure shows that the port came first without
    // sending any query.
    const std::string text = "a\0b:70000"s;
    auto endpoint = resolveEndpoint(text);
    ASSERT_FALSE(endpoint);
    EXPECT_EQ(endpoint.error().message, "address 70000: invalid port");

    auto host = resolveEndpoint("a\0b:700"s);
    ASSERT_FALSE(host);
    // The s suffix keeps the NUL in the expected text; a plain literal would end after "a" and the
    // comparison would fail.
    EXPECT_EQ(host.error().message, "lookup a\0b: no such host"s);
    EXPECT_EQ(host.error().code, 0);
}

TEST(EndpointResolution, NumericHostsThroughTheResolver) {
    // Numeric hosts are answered by the resolver itself, without a query;
    // this checks the adapter's conversion and that one address comes back
    // once although it may be listed per socket type.
    auto v4 = systemResolver().hostAddresses("192.0.2.1");
    ASSERT_TRUE(v4) << v4.error().message;
    ASSERT_EQ(v4->size(), 1u);
    EXPECT_EQ((*v4)[0], ipv4("192.0.2.1"));

    auto v6 = systemResolver().hostAddresses("2001:db8::1");
    ASSERT_TRUE(v6) << v6.error().message;
    ASSERT_EQ(v6->size(), 1u);
    EXPECT_EQ((*v6)[0], ipv6("2001:db8::1"));
}

TEST(EndpointResolution, NamesChooseTheirFirstAddressOfTheKindAskedFor) {
    // Brackets ask for IPv6, their absence for IPv4; where the name has no
    // address of that kind, its first stands.
    const doubles::OfflineResolver resolver;
    // "v6first.test" lists its IPv6 address first, so its unbracketed case shows that the kind
    // asked for outranks the order of the list. "v6only.test" and "[v4only.test]" show the
    // fallback to the other kind, and the last case takes its port from a service name.
    const struct {
        std::string_view text;
        IpAddress address;
        std::uint16_t port;
    } cases[] = {
        {"gateway.test:7", ipv4("192.0.2.1"), 7},
        {"[gateway.test]:7", ipv6("2001:db8::1"), 7},
        {"v6first.test:7", ipv4("198.51.100.2"), 7},
        {"[v6first.test]:7", ipv6("2001:db8::2"), 7},
        {"v6only.test:7", ipv6("2001:db8::3"), 7},
        {"[v4only.test]:7", ipv4("203.0.113.4"), 7},
        {"gateway.test:wireguard", ipv4("192.0.2.1"), 51820},
    };
    for (const auto& c : cases) {
        auto endpoint = resolveEndpoint(c.text, resolver);
        ASSERT_TRUE(endpoint) << c.text << ": " << endpoint.error().message;
        EXPECT_EQ(endpoint->address, c.address) << c.text;
        EXPECT_EQ(endpoint->port, c.port) << c.text;
    }
    // Each text has just one bad part, so the message shows which lookup failed: the host's in the
    // first, the service's in the second.
    EXPECT_EQ(resolveEndpoint("elsewhere.test:7", resolver).error().message, "lookup elsewhere.test: no such host");
    EXPECT_EQ(resolveEndpoint("gateway.test:nope", resolver).error().message, "lookup udp/nope: unknown port");
}

TEST(EndpointResolution, UnknownServiceName) {
    // Asks the resolver directly first; the loop below then checks that the same wording comes
    // through resolveEndpoint.
    auto port = systemResolver().udpPort("divuroz-no-such-service");
    ASSERT_FALSE(port);
    EXPECT_EQ(port.error().message, "lookup udp/divuroz-no-such-service: unknown port");
    EXPECT_EQ(port.error().code, 0);

    // Anything that is not digits after one sign is a service name.
    for (std::string_view text :
         {"192.0.2.1:divuroz-no-such-service", "192.0.2.1:+", "192.0.2.1:+-1", "192.0.2.1: 1", "192.0.2.1:0x10"}) {
        auto endpoint = resolveEndpoint(text);
        ASSERT_FALSE(endpoint) << text;
        EXPECT_EQ(endpoint.error().message,
                  "lookup udp/"s + std::string(text.substr(text.find(':') + 1)) + ": unknown port");
    }
}

// ---------------------------------------------------------------- address kinds

TEST(IpAddressKind, IPv4AndMapped) {
    EXPECT_TRUE(ipv4("192.0.2.1").isIPv4());
    EXPECT_TRUE(ipv6("::ffff:192.0.2.1").isIPv4());
    // The last four bytes alone do not make an address IPv4. Behind zeros, or behind fffe instead
    // of ffff, the same tail stays IPv6, and an address of size 0 is not IPv4 either.
    EXPECT_FALSE(ipv6("::192.0.2.1").isIPv4());
    EXPECT_FALSE(ipv6("::fffe:192.0.2.1").isIPv4());
    EXPECT_FALSE(ipv6("2001:db8::1").isIPv4());
    EXPECT_FALSE(IpAddress{}.isIPv4());
}

TEST(IpAddressLiteral, OnlyExactLiterals) {
    // The whole text has to be the literal: a space, a missing or extra part, a number above 255
    // or the other family is refused.
    for (std::string_view text :
         {"", "192.0.2", "192.0.2.1.", " 192.0.2.1", "192.0.2.1 ", "192.0.2.256", "2001:db8::1"}) {
        EXPECT_FALSE(parseIPv4Literal(text)) << text;
    }
    // A zone is refused here even though "[fe80::1%en0]:700" is a valid endpoint, so it has to be
    // split off before the literal is parsed. The same goes for brackets.
    for (std::string_view text :
         {"", "192.0.2.1", "2001:db8::1%en0", "2001:db8:::1", "[2001:db8::1]", "2001:db8::1 ", "1:2:3:4:5:6:7:8:9"}) {
        EXPECT_FALSE(parseIPv6Literal(text)) << text;
    }
    // An embedded NUL must not cut the text short.
    EXPECT_FALSE(parseIPv4Literal("192.0.2.1\0junk"s));
    EXPECT_FALSE(parseIPv6Literal("::1\0junk"s));
    // Far too long to be an address.
    EXPECT_FALSE(parseIPv6Literal(std::string(200, '1')));
}

// ---------------------------------------------------------------- IPv6 text form

TEST(AddressTextForm, IPv6CompressedForm) {
    struct Case {
        std::string_view input, formatted;
    } cases[] = {
        {"::", "::"},
        {"0:0:0:0:0:0:0:0", "::"},
        {"::1", "::1"},
        {"1::", "1::"},
        {"2001:db8::", "2001:db8::"},
        {"2001:0db8:0000:0000:0000:0000:0000:0001", "2001:db8::1"},
        {"2001:DB8:0:0:0:0:0:ABCD", "2001:db8::abcd"},
        // A single zero group is not compressed.
        {"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},
        // Equal runs: the leftmost.
        {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
        {"2001:0:0:1:0:0:1:1", "2001::1:0:0:1:1"},
        // The longer run wins even when it comes later.
        {"2001:0:0:1:0:0:0:1", "2001:0:0:1::1"},
        {"2001:db8:0:0:0:1:0:0", "2001:db8::1:0:0"},
        {"1:0:0:0:0:0:0:0", "1::"},
        {"0:0:0:0:0:0:0:1", "::1"},
        {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
        {"0:1:2:3:4:5:6:7", "0:1:2:3:4:5:6:7"},
        {"1:2:3:4:5:6:7:0", "1:2:3:4:5:6:7:0"},
        {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
        {"fe80::1", "fe80::1"},
        {"2001:db8:100:f00::1", "2001:db8:100:f00::1"},
        // Never a dotted tail.
        {"::1.2.3.4", "::102:304"},
        {"::ffff:192.0.2.1", "::ffff:c000:201"},
        {"64:ff9b::192.0.2.1", "64:ff9b::c000:201"},
    };
    for (const auto& c : cases) {
        // formatIPv6 gets the bare sixteen bytes and writes even a mapped address in hexadecimal
        // groups. The dotted form of mapped addresses shows up only in formatEndpoint and
        // formatNetwork.
        IpAddress address = ipv6(c.input);
        EXPECT_EQ(formatIPv6(address.bytes.data()), c.formatted) << c.input;
    }
}

TEST(AddressTextForm, IPv4DottedDecimal) {
    // The first byte is the first number written. The values cover one, two and three digits,
    // which must come out without padding.
    const std::uint8_t a[4] = {192, 0, 2, 1}, b[4] = {0, 0, 0, 0}, c[4] = {255, 255, 255, 255},
                       d[4] = {203, 0, 113, 10};
    EXPECT_EQ(formatIPv4(a), "192.0.2.1");
    EXPECT_EQ(formatIPv4(b), "0.0.0.0");
    EXPECT_EQ(formatIPv4(c), "255.255.255.255");
    EXPECT_EQ(formatIPv4(d), "203.0.113.10");
}

TEST(EndpointTextForm, BuiltValues) {
    // The fields are address, port and zone. Filling them by hand leaves out resolveEndpoint, so a
    // failure here points to the formatting or to the literal parser.
    UdpEndpoint v6{ipv6("2001:db8::1"), 51820, ""};
    EXPECT_EQ(formatEndpoint(v6), "[2001:db8::1]:51820");
    // Sixteen zero bytes are a real address and print as "[::]", unlike the empty address at the
    // end, which prints nothing before the colon.
    UdpEndpoint allZero{ipv6("::"), 1, ""};
    EXPECT_EQ(formatEndpoint(allZero), "[::]:1");
    UdpEndpoint zoned{ipv6("fe80::1"), 65535, "en0"};
    EXPECT_EQ(formatEndpoint(zoned), "[fe80::1%en0]:65535");
    UdpEndpoint mapped{ipv6("::ffff:198.51.100.1"), 7, ""};
    EXPECT_EQ(formatEndpoint(mapped), "198.51.100.1:7");
    UdpEndpoint tail{ipv6("::198.51.100.1"), 7, ""};
    EXPECT_EQ(formatEndpoint(tail), "[::c633:6401]:7");
    UdpEndpoint none{};
    EXPECT_EQ(formatEndpoint(none), ":0");
}

// ---------------------------------------------------------------- networks

TEST(NetworkParsing, ParsedAndWritten) {
    // Bits past the prefix are cleared. /25 keeps the top bit of the last byte, so 255 becomes
    // 128; /2 keeps two bits of 198 (11000110), which leaves 192; /33 keeps one bit of the third
    // group, so ffff becomes 8000. Leading zeros in the length are allowed, however many there
    // are.
    struct Case {
        std::string_view text, formatted;
    } cases[] = {
        {"10.1.2.3/24", "10.1.2.0/24"},
        {"fd00::1/64", "fd00::/64"},
        {"0.0.0.0/0", "0.0.0.0/0"},
        {"::/0", "::/0"},
        {"10.0.0.0/08", "10.0.0.0/8"},
        {"192.0.2.77/0000000000000000000000032", "192.0.2.77/32"},
        {"::ffff:10.0.0.0/104", "10.0.0.0/8"},
        {"::ffff:192.0.2.1/128", "192.0.2.1/32"},
        {"::ffff:192.0.2.1/96", "0.0.0.0/0"},
        {"::ffff:192.0.2.1/95", "::fffe:0:0/95"},
        {"192.0.2.255/25", "192.0.2.128/25"},
        {"198.51.100.255/31", "198.51.100.254/31"},
        {"198.51.100.9/2", "192.0.0.0/2"},
        {"203.0.113.9/0", "0.0.0.0/0"},
        {"255.255.255.255/1", "128.0.0.0/1"},
        {"2001:db8:ffff:ffff::1/33", "2001:db8:8000::/33"},
        {"2001:db8::ff/127", "2001:db8::fe/127"},
        {"2001:db8::1/128", "2001:db8::1/128"},
        {"2001:DB8::/32", "2001:db8::/32"},
        {"::1.2.3.4/128", "::102:304/128"},
    };
    for (const auto& c : cases) {
        auto network = parseNetwork(c.text);
        ASSERT_TRUE(network) << c.text << ": " << network.error().message;
        // A mapped network prints as IPv4 with 96 taken off its length: 104 becomes 8, and 96
        // becomes 0. At 95 the mask clears the last bit of the ffff group, which turns it into
        // fffe; the address is no longer mapped and prints as IPv6 with its own length.
        EXPECT_EQ(formatNetwork(*network), c.formatted) << c.text;
    }
}

TEST(NetworkParsing, ValuesKeepTheirFamily) {
    auto v4 = parseNetwork("10.1.2.3/24");
    ASSERT_TRUE(v4);
    // The parser itself clears the host bits, so the stored address, and not just its text, is
    // that of the network.
    EXPECT_EQ(v4->address, ipv4("10.1.2.0"));
    EXPECT_EQ(v4->prefixLength, 24);

    auto mapped = parseNetwork("::ffff:10.0.0.0/104");
    ASSERT_TRUE(mapped);
    // Only the text form changes to IPv4. The value keeps its sixteen bytes and a length counted
    // from the first of them, so code that reads the fields sees 104, not 8.
    EXPECT_EQ(mapped->address.size, 16);
    EXPECT_EQ(mapped->prefixLength, 104);

    auto v6 = parseNetwork("fd00::1/64");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->address, ipv6("fd00::"));
    EXPECT_EQ(v6->prefixLength, 64);
}

TEST(NetworkParsing, Refused) {
    // The length must be plain digits, up to 32 for IPv4 and 128 for IPv6, with no sign, space or
    // hexadecimal. The part before the slash must be a bare literal: no zone, brackets or name.
    const std::string_view cases[] = {
        "10.0.0.1",
        "",
        "/",
        "/8",
        "10.0.0.0/",
        "10.0.0.0/33",
        "2001:db8::/129",
        "10.0.0.0/4294967304",  // 2^32 + 8: must not wrap around to 8
        "2001:db8::/99999999999999999999999999999",
        "fe80::1%en0/64",
        "fe80::%1/64",
        "example.com/24",
        "localhost/8",
        "10.0.0.0/+8",
        "10.0.0.0/-0",
        "10.0.0.0/ 8",
        "10.0.0.0/8 ",
        " 10.0.0.0/8",
        "10.0.0.0 /8",
        "10.0.0.0/8x",
        "x10.0.0.0/8",
        "10.0.0.0/8/8",
        "10.0.0/8",
        "10.0.0.256/8",
        "[2001:db8::]/32",
        "2001:db8::/0x20",
    };
    for (std::string_view text : cases) {
        auto network = parseNetwork(text);
        ASSERT_FALSE(network) << text;
        // Whatever the cause, the message is the same and quotes the whole text, so a caller
        // cannot tell a bad address from a bad length by it.
        EXPECT_EQ(network.error().message, "invalid CIDR address: "s + std::string(text));
        EXPECT_EQ(network.error().code, 0);
    }
    auto nul = parseNetwork("10.0.0.0/8\0"s);
    ASSERT_FALSE(nul);
    EXPECT_EQ(nul.error().message, "invalid CIDR address: 10.0.0.0/8\0"s);
}

TEST(NetworkTextForm, BuiltValues) {
    Network v4{ipv4("198.51.100.0"), 24};
    EXPECT_EQ(formatNetwork(v4), "198.51.100.0/24");
    // Two zero runs of equal length: the left one is shortened and the right one is written out,
    // as for a lone address.
    Network host{ipv6("2001:db8::1:0:0:1"), 128};
    EXPECT_EQ(formatNetwork(host), "2001:db8::1:0:0:1/128");
    // The mapped prefix takes up 96 bits, so 120 is written as 24.
    Network mapped{ipv6("::ffff:203.0.113.0"), 120};
    EXPECT_EQ(formatNetwork(mapped), "203.0.113.0/24");
}
