// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The quick checks that let the get-reply reader pass the usual forms of
// values without the exact operations: each accepts only what the exact one
// accepts, and leaves every other form to it.
#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "domain/address.hpp"
#include "domain/integer.hpp"
#include "domain/keys.hpp"
#include "domain/quick_checks.hpp"
#include "padded_buffer.hpp"
#include "platform/inet.hpp"

using namespace divuroz;

namespace {

// A quick check's answer on `text`, the same whatever follows the text in
// memory: the checks read whole blocks past its end, and must not judge what
// they read there. The fillers continue the usual forms.
template <class Check>
auto judge(Check check, std::string_view text) {
    std::optional<decltype(check(doubles::PaddedBuffer(text).text()))> answer;
    for (char filler : {'\0', '0', '5', '.', ':', 'f', '/', ']'}) {
        const auto got = check(doubles::PaddedBuffer(text, filler).text());
        if (answer && *answer != got) ADD_FAILURE() << "the answer on \"" << text << "\" depends on the bytes after it";
        answer = got;
    }
    return *answer;
}

struct PlainCase {
    std::string_view text;
    bool plain;  // the quick check accepts it
};

// Each case's answer from the quick check, and the exact operation's
// acceptance wherever the quick check accepts.
template <class Quick, class Exact>
void expectPlain(Quick quick, Exact exact, std::initializer_list<PlainCase> cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(judge(quick, c.text), c.plain) << c.text;
        if (c.plain) {
            EXPECT_TRUE(exact(c.text)) << c.text;
        }
    }
}

}  // namespace

TEST(QuickChecks, PlainIPv4) {
    expectPlain(isPlainIPv4, [](std::string_view text) { return parseIPv4Literal(text).has_value(); },
                {
                    {"198.51.100.7", true},
                    {"0.0.0.0", true},
                    {"255.255.255.255", true},
                    {"192.0.2.10", true},
                    {"192.0.2.256", false},
                    {"192.0.2.01", false},
                    {"192.0.2", false},
                    {"192.0.2.1.", false},
                    {"192.0.2.1.5", false},
                    {" 192.0.2.1", false},
                    {"192.0.2.1 ", false},
                    {"", false},
                    {"1920.0.2.1", false},
                    {"192.0..1", false},
                    {"192.0.2.1:1", false},
                    {"::1", false},
        // Each place of the bound of 255, and zeros.
                    {"249.250.199.25", true},
                    {"260.0.0.1", false},
                    {"300.0.0.1", false},
                    {"1.2.3.259", false},
                    {"26.9.99.100", true},
                    {"0.00.0.0", false},
                    {"00.0.0.0", false},
                    {"1.2.3.0", true},
                    {".1.2.3", false},
                    {"1.2.3.4.", false},
                    {"111.111.111.1111", false},
                    {"1.2.3.4/8", false},
                });
}

namespace {

// The plain IPv4 address that starts the text, by its rule read plainly: its
// length, or 0.
std::size_t referenceIPv4Length(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
    std::string_view rest = text.substr(0, end);
    for (int number = 0; number < 4; ++number) {
        std::size_t digits = rest.find('.');
        if (number < 3 ? digits == std::string_view::npos : digits != std::string_view::npos) return 0;
        if (number == 3) digits = rest.size();
        if (digits == 0 || digits > 3) return 0;
        if (digits > 1 && rest[0] == '0') return 0;
        if (digits == 3 && rest.substr(0, 3) > "255") return 0;
        rest.remove_prefix(number < 3 ? digits + 1 : digits);
    }
    return end;
}

}  // namespace

TEST(QuickChecks, PlainIPv4OfEveryFormWithEveryByteChanged) {
    // Each count of digits of each of the four numbers, with numbers at the
    // bounds; then each of their bytes changed to bytes next to the digits,
    // the dot, and the ends of the byte values. The text goes on after the
    // address with a byte that ends it or with more digits, to the end of the
    // block and past it.
    const std::string_view numbers[3][5] = {
        {"0", "1", "9", "5", "2"}, {"10", "99", "25", "20", "55"}, {"100", "255", "249", "250", "199"}};
    const char changes[] = {'0', '1', '2', '3', '5', '6', '9', '/', ':', '.', 'a', '\0', '\xff', '\xb0'};
    const std::string_view afters[] = {"", ":51820", "/32", "5", "0.1", "."};
    for (int shape = 0; shape < 81; ++shape) {
        for (int pick = 0; pick < 5; ++pick) {
            std::string address;
            for (int number = 0, rest = shape; number < 4; ++number, rest /= 3) {
                if (number != 0) address += '.';
                address += numbers[rest % 3][(pick + number) % 5];
            }
            ASSERT_EQ(referenceIPv4Length(address), address.size()) << address;
            for (std::size_t at = 0; at <= address.size(); ++at) {
                for (char change : changes) {
                    std::string text = address;
                    if (at < text.size()) text[at] = change;
                    if (at == text.size() && change != '0') continue;
                    for (std::string_view after : afters) {
                        const std::string whole = text + std::string(after);
                        const std::size_t expected = referenceIPv4Length(whole);
                        EXPECT_EQ(judge(plainIPv4Length, whole), expected) << whole;
                        EXPECT_EQ(judge(isPlainIPv4, whole), expected != 0 && expected == whole.size()) << whole;
                    }
                }
            }
            if (HasFailure()) return;
        }
    }
}

TEST(QuickChecks, PlainIPv4OfEveryThreeDigitNumberAtEachPlace) {
    for (int place = 0; place < 4; ++place) {
        for (int value = 0; value < 1000; ++value) {
            std::string text;
            for (int number = 0; number < 4; ++number) {
                if (number != 0) text += '.';
                text += number == place ? std::to_string(1000 + value).substr(1) : "255";
            }
            EXPECT_EQ(judge(isPlainIPv4, text), value >= 100 && value <= 255) << text;
        }
    }
}

TEST(QuickChecks, PlainIPv6) {
    expectPlain(isPlainIPv6, [](std::string_view text) { return parseIPv6Literal(text).has_value(); },
                {
                    {"::", true},
                    {"::1", true},
                    {"1::", true},
                    {"2001:db8::1:0", true},
                    {"2001:DB8::A", true},
                    {"2001:db8:0:1:2:3:4:5", true},
                    {"1:2:3:4:5:6:7::", true},  // "::" for a single group
                    {"::2:3:4:5:6:7:8", true},
                    {"0000:0000::ffff", true},
                    {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", true},  // the longest
                    {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff0", false},
                    {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff:", false},
                    {"1::2:3:4:5:6:7:8", false},
        // Valid, but left to inet_pton: a dotted tail.
                    {"::ffff:192.0.2.1", false},
        // Invalid.
                    {"fe80::1%eth0", false},
                    {"2001:db8::10000", false},
                    {"12345::", false},
                    {"::12345", false},
                    {"1:2:3:4:5:6:7:12345", false},
                    {"1234:5678:9abc:def0:1234:5678:9abc:def0", true},
                    {"1:2:3:4:5:6:7:8", true},
                    {"1::", true},
                    {"::1:2:3:4:5:6:7", true},
                    {"0:0:0:0:0:0:0:0:0", false},
                    {"1::2::3", false},
                    {"1:2:3:4:5:6:7:8:9", false},
                    {"1:2:3:4:5:6:7:8::", false},
                    {"1:2:3:4:5:6:7", false},
                    {":1::", false},
                    {"1:", false},
                    {":::", false},
                    {"", false},
                    {"g::", false},
                    {"[::1]", false},
                });
}

TEST(QuickChecks, PlainEndpointsResolveWithoutLookup) {
    expectPlain(isPlainEndpoint, [](std::string_view text) { return resolveEndpoint(text).has_value(); },
                {
                    {"", true},
                    {"198.51.100.7:51820", true},
                    {"192.0.2.1:0", true},
                    {"192.0.2.1:65535", true},
                    {"[2001:db8::7]:51820", true},
                    {"[::]:1", true},
                    {"[ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff]:65535", true},
                    {"255.255.255.255:65535", true},
                    {"192.0.2.1:99999", false},
                    {"[::1]", false},
                    {"[", false},
        // Valid, but left to resolveEndpoint.
                    {"[fe80::1%1]:51820", false},
                    {"[::ffff:192.0.2.1]:7", false},
                    {"192.0.2.1:", false},
                    {":51820", false},
                    {"192.0.2.1:+7", false},
                    {"192.0.2.1:000007", false},
                    {"[192.0.2.1]:7", false},
        // Invalid.
                    {"192.0.2.1:65536", false},
                    {"192.0.2.1", false},
                    {"2001:db8::1:7", false},
                    {"[2001:db8::1]", false},
                    {"[2001:db8::1]x:7", false},
                    {"192.0.2.1:7x", false},
                });
}

TEST(QuickChecks, PlainNetworks) {
    expectPlain(isPlainNetwork, [](std::string_view text) { return parseNetwork(text).has_value(); },
                {
                    {"203.0.113.1/32", true},
                    {"0.0.0.0/0", true},
                    {"10.1.2.3/8", true},
                    {"2001:db8::1:0/128", true},
                    {"::/0", true},
                    {"2001:db8::/32", true},
                    {"10.0.0.0/08", true},     // leading zeros in the length are allowed
                    {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff/128", true},
                    {"255.255.255.255/32", true},
                    {"2001:db8::/0128", false},
                    {"10.0.0.0/8:", false},
                    {"ff::/8", true},
        // Valid, but left to parseNetwork.
                    {"::ffff:10.0.0.0/104", false},
                    {"10.0.0.0/0008", false},
        // Invalid.
                    {"203.0.113.0/33", false},
                    {"2001:db8::/129", false},
                    {"10.0.0.0/", false},
                    {"10.0.0.1", false},
                    {"fe80::1%eth0/64", false},
                    {"10.0.0.0/+8", false},
                    {"10.0.0.0/8/8", false},
                    {"", false},
                });
}

TEST(QuickChecks, Integers) {
    expectPlain(isPlainInteger, [](std::string_view text) { return parseInteger(text).has_value(); },
                {
                    {"0", true},
                    {"7", true},
                    {"25", true},
                    {"148", true},
                    {"1628", true},
                    {"51820", true},
                    {"1234567", true},
                    {"12345678", true},
                    {"123456789012345678", true},
                    {"000000000000000000", true},
                    {"1234567890123456789", false},   // 19 digits: the range needs a test
                    {"", false},
                    {"+1", false},
                    {"-1", false},
                    {"1 ", false},
                    {"12a4", false},
                    {"1234567/", false},
                    {"1234567:", false},
                    {"/", false},
                    {":", false},
                    {"\xb1", false},
                    {"12345678\xb9", false},
                });
    // Every single byte and every byte in every place of an eight-digit run.
    for (int byte = 0; byte < 256; ++byte) {
        const bool digit = byte >= '0' && byte <= '9';
        const std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(judge(isPlainInteger, one), digit) << byte;
        for (std::size_t at = 0; at < 8; ++at) {
            std::string run = "12345678";
            run[at] = static_cast<char>(byte);
            EXPECT_EQ(judge(isPlainInteger, run), digit) << byte << " at " << at;
        }
    }
}

TEST(QuickChecks, WireKeys) {
    const std::string key = "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a";
    EXPECT_TRUE(judge(isKeyWire, key));
    std::string upper = key;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(judge(isKeyWire, upper));
    EXPECT_FALSE(judge(isKeyWire, key.substr(1)));
    EXPECT_FALSE(judge(isKeyWire, key + "0"));
    EXPECT_FALSE(judge(isKeyWire, ""));
    for (int byte = 0; byte < 256; ++byte) {
        for (std::size_t at : {std::size_t{0}, std::size_t{31}, std::size_t{63}}) {
            std::string changed = key;
            changed[at] = static_cast<char>(byte);
            EXPECT_EQ(judge(isKeyWire, changed), decodeKeyWire(changed).has_value()) << byte << " at " << at;
        }
    }
}

TEST(QuickChecksDeathTest, ReadingOneByteTooFarStopsACheckedBuild) {
#if !defined(DIVUROZ_CHECKED)
    GTEST_SKIP() << "a Release build does not check how far the quick checks read (Debug, sanitizer and fuzz "
                    "builds do)";
#else
    // The longest IPv6 text takes a third block: 48 bytes from its start.
    const std::string_view longest = "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff";
    EXPECT_TRUE(isPlainIPv6(doubles::PaddedBuffer(longest, '\0', 48 - longest.size()).text()));
    EXPECT_DEATH(isPlainIPv6(doubles::PaddedBuffer(longest, '\0', 48 - longest.size() - 1).text()),
                 "broken expectation: count <= readable_");
    // Seventeen digits take a second block.
    const std::string_view digits = "12345678901234567";
    EXPECT_TRUE(isPlainInteger(doubles::PaddedBuffer(digits, '\0', 32 - digits.size()).text()));
    EXPECT_DEATH(isPlainInteger(doubles::PaddedBuffer(digits, '\0', 32 - digits.size() - 1).text()),
                 "broken expectation: count <= readable_");
#endif
}
