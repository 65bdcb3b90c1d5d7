// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "domain/keys.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <string>

#include "fixtures.hpp"
#include "memory_source.hpp"
#include "platform/io.hpp"

using namespace divuroz;

namespace {

// Uses EXPECT_TRUE because ASSERT_TRUE returns without a value and would not compile here. After a
// failure a default key is returned, so the empty result is never dereferenced and the test goes
// on, already marked as failed.
Key25519 fromWire(std::string_view hex) {
    auto key = decodeKeyWire(hex);
    EXPECT_TRUE(key.has_value()) << hex;
    if (!key) return Key25519{};
    return std::move(*key);
}

// The view is copied into a string, so the result does not depend on how long the encoding lives.
std::string textOf(const Key25519& key) { return std::string(encodeKeyText(key).view()); }

std::string wireOf(const Key25519& key) { return std::string(encodeKeyWire(key).view()); }

// Feeds `input` to readPrivateKey in reads of at most 7 bytes, so that short
// reads are joined.
Result<Key25519> readFrom(std::string_view input) {
    doubles::MemorySource source(input, {7});
    return readPrivateKey(source);
}

const std::string& aliceText = fixtures::alice.privateText;

}  // namespace

TEST(KeyDerivation, Rfc7748Vectors) {
    struct Vector {
        std::string_view privateKey, publicKey;
    } vectors[] = {
        {fixtures::alice.privateWire, fixtures::alice.publicWire},
        {fixtures::bob.privateWire, fixtures::bob.publicWire},
    };
    for (const auto& v : vectors) {
        Key25519 privateKey = fromWire(v.privateKey);
        // Through the text form, as a user would feed it.
        auto decoded = decodeKeyText(textOf(privateKey));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(textOf(derivePublicKey(*decoded)), textOf(fromWire(v.publicKey)));
    }
}

TEST(KeyDerivation, ClampingBitsDoNotMatter) {
    Key25519 clamped = fromWire(fixtures::alice.privateWire);
    clamped[0] &= 0xF8;
    clamped[31] = (clamped[31] & 0x7F) | 0x40;
    Key25519 unclamped = clamped.clone();
    unclamped[0] |= 0x07;
    unclamped[31] = (unclamped[31] | 0x80) & ~0x40;
    Key25519 before = unclamped.clone();
    EXPECT_EQ(wireOf(derivePublicKey(unclamped)), wireOf(derivePublicKey(clamped)));
    EXPECT_EQ(wireOf(unclamped), wireOf(before));  // the caller's key is not clamped
}

TEST(KeyGeneration, ClampedAndFresh) {
    const Key25519 a = randomPrivateKey();
    const Key25519 b = randomPrivateKey();
    EXPECT_NE(wireOf(a), wireOf(b));
    for (const Key25519* key : {&a, &b}) {
        EXPECT_EQ((*key)[0] & 0x07, 0);
        EXPECT_EQ((*key)[31] & 0xC0, 0x40);
        std::string text = textOf(*key);
        EXPECT_EQ(text.back(), '=');
        EXPECT_NE(std::string_view("AEIMQUYcgkosw048").find(text[42]), std::string_view::npos) << text;
    }
}

TEST(KeyText, EncodesStandardBase64) {
    Key25519 zero;
    EXPECT_EQ(textOf(zero), fixtures::zeroKeyText);
    Key25519 ones;
    for (std::size_t i = 0; i < keySize; ++i) ones[i] = 0xFF;
    // 42 characters of six set bits are "/", and the last four set bits with two zero bits make
    // 60, which is "8".
    EXPECT_EQ(textOf(ones), "//////////////////////////////////////////8=");
    EXPECT_EQ(textOf(fromWire(fixtures::alice.privateWire)), aliceText);
}

// Carriage returns and line feeds are skipped wherever they stand, even inside the text; spaces
// and tabs are refused. What remains must be 43 characters of the standard alphabet and a single
// "=".
TEST(KeyText, DecodeAcceptsAndRejects) {
    const std::string text(aliceText);
    struct Case {
        std::string input;
        bool ok;
    } cases[] = {
        {text, true},
        {text + "\n", true},
        {"\r\n" + text.substr(0, 10) + "\n" + text.substr(10) + "\r", true},
        {fixtures::zeroKeyText, true},  // all-zero is a value here
        {text + " ", false},
        {" " + text, false},
        {"\t" + text, false},
        {text.substr(0, 43), false},                 // no "="
        {text + "=", false},                         // second "="
        {text + "A", false},                         // data after "="
        {text.substr(0, 42) + "=", false},           // 42 characters
        {text.substr(0, 43) + "A=", false},          // 44 characters
        {"dwdtCnMYpX08FsFyUbJmRd9ML4frwJkqsXf7pR25LC==", false},  // 31 bytes
        {"dwdtCnMYpX08FsFyUbJmRd9ML4frwJkqsXf7pR25LCoA", false},
        {"dwdtCnMYpX08FsFyUbJmRd9ML4frwJkqsXf7pR25LC-=", false},
        {"dwdtCnMYpX08FsFyUbJmRd9ML4frwJkqsXf7pR25LC_=", false},
        {"dwdtCnMYpX08FsFyUbJmRd9ML4frwJkqsXf7pR25LC\xC3=", false},
        {"", false},
    };
    for (const auto& c : cases) {
        auto key = decodeKeyText(c.input);
        EXPECT_EQ(key.has_value(), c.ok) << '"' << c.input << '"';
        // The accepted input that begins with "A" is the all-zero key, which does not encode to
        // aliceText, so only its acceptance is checked.
        if (c.ok && c.input.find('A') != 0) {
            EXPECT_EQ(textOf(*key), text);
        }
    }
}

TEST(KeyText, LowBitsOfLastCharacterIgnored) {
    const std::string text(aliceText);  // 43rd character 'o'
    // These are base64 indexes 40 to 43, binary 101000 to 101011. They differ only in the two bits
    // past the 256th, so all four decode to one key, which encodes back with "o".
    for (char variant : {'o', 'p', 'q', 'r'}) {
        std::string other = text;
        other[42] = variant;
        auto key = decodeKeyText(other);
        ASSERT_TRUE(key) << other;
        EXPECT_EQ(textOf(*key), text);
    }
}

TEST(KeyWire, RoundTripAndCase) {
    const std::string& wire = fixtures::alice.privateWire;
    Key25519 key = fromWire(wire);
    EXPECT_EQ(key[0], 0x77);
    EXPECT_EQ(wireOf(key), wire);
    std::string upper = wire;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(wireOf(fromWire(upper)), wire);
}

// An invalid byte is reported before an odd length, and an odd length before a wrong size. So 65
// digits give "odd length", while 66 give a size of 33, counted in bytes rather than digits.
TEST(KeyWire, FailuresInOrder) {
    const std::string& wire = fixtures::alice.privateWire;
    struct Case {
        std::string input, message;
    } cases[] = {
        {"", "invalid key: incorrect key size: 0"},
        {wire.substr(0, 62), "invalid key: incorrect key size: 31"},
        {wire + "00", "invalid key: incorrect key size: 33"},
        {wire.substr(0, 63), "invalid key: odd length hex string"},
        {wire + "0", "invalid key: odd length hex string"},
        {wire + "g", "invalid key: invalid byte: U+0067 'g'"},
        {"0g" + wire.substr(2), "invalid key: invalid byte: U+0067 'g'"},
        {"x0" + wire.substr(3), "invalid key: invalid byte: U+0078 'x'"},  // before the odd count
        {" " + wire.substr(1), "invalid key: invalid byte: U+0020 ' '"},
        {"\n" + wire.substr(1), "invalid key: invalid byte: U+000A"},
        {"\xff" + wire.substr(1), "invalid key: invalid byte: U+00FF '\xC3\xBF'"},  // ÿ
    };
    for (const auto& c : cases) {
        auto key = decodeKeyWire(c.input);
        ASSERT_FALSE(key) << c.input;
        EXPECT_EQ(key.error().message, c.message) << c.input;
    }
}

// Every byte value that is no hexadecimal digit is named as a code point;
// the printable ones (ASCII, and U+00A1 to U+00FF but the soft hyphen) are
// followed by the character in UTF-8.
TEST(KeyWire, InvalidByteNamesTheCharacterWherePrintable) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (int value = 0; value < 256; ++value) {
        const auto c = static_cast<unsigned char>(value);
        if (std::isxdigit(c)) continue;
        std::string expected = "invalid key: invalid byte: U+00";
        expected += hex[c >> 4];
        expected += hex[c & 0xF];
        if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c != 0xAD)) {
            const char32_t codePoint = c;
            expected += " '";
            if (codePoint < 0x80) {
                expected += static_cast<char>(codePoint);
            } else {  // two-byte UTF-8: 110xxxxx 10xxxxxx
                // For example 0xE9 is 233: 233 / 64 is 3 and 233 % 64 is 41, which gives the bytes
                // C3 A9.
                expected += static_cast<char>(0xC0 + (codePoint / 64));
                expected += static_cast<char>(0x80 + (codePoint % 64));
            }
            expected += '\'';
        }
        // The input has the right length of 64, so the first byte is its only fault.
        const std::string input = std::string(1, static_cast<char>(c)) + std::string(63, '0');
        auto key = decodeKeyWire(input);
        ASSERT_FALSE(key) << value;
        EXPECT_EQ(key.error().message, expected) << "byte " << value;
    }
    // Spot checks written out by hand.
    auto message = [](char c) { return decodeKeyWire(std::string(1, c) + std::string(63, '0')).error().message; };
    // Each input byte counts as a code point of its own: 0xC3 is named U+00C3, not taken as the
    // start of a UTF-8 sequence.
    EXPECT_EQ(message('\xC3'), "invalid key: invalid byte: U+00C3 '\xC3\x83'");  // Ã
    EXPECT_EQ(message('\xA0'), "invalid key: invalid byte: U+00A0");
    EXPECT_EQ(message('\xAD'), "invalid key: invalid byte: U+00AD");
    EXPECT_EQ(message('\x85'), "invalid key: invalid byte: U+0085");
    EXPECT_EQ(message('\x7F'), "invalid key: invalid byte: U+007F");
}

TEST(ReadPrivateKey, AcceptsWhiteSpaceAroundTheText) {
    const std::string text(aliceText);
    // The text has 44 characters, so 21 spaces before it just fill the 65 bytes that are read. In
    // the last case 44 + 1 + 20 is 65 too, which keeps the trailing words out of the content.
    const std::string cases[] = {
        text,
        text + "\n",
        text + "\r\n",
        " \t\v\f\r\n" + text + "\n\t ",
        text.substr(0, 20) + "\n" + text.substr(20) + "\n",
        "\xC2\xA0" + text + "\xC2\xA0",          // U+00A0
        "\xE3\x80\x80" + text + "\xE3\x80\x80",  // U+3000
        "\xE2\x80\x8A" + text + "\xE2\x80\xA8",  // U+200A, U+2028
        "\xC2\x85" + text,                       // U+0085
        std::string(21, ' ') + text,             // 65 bytes in all
        text + "\n" + std::string(20, ' ') + "trailing bytes are never read",
    };
    for (const auto& input : cases) {
        auto key = readFrom(input);
        // The message is streamed only when the assertion fails, so error() is not called on a
        // successful result.
        ASSERT_TRUE(key) << '"' << input << '"' << key.error().message;
        EXPECT_EQ(textOf(*key), text);
    }
}

TEST(ReadPrivateKey, InvalidContent) {
    const std::string text(aliceText);
    const std::string cases[] = {
        "",
        " \n\t",
        std::string(22, ' ') + text,  // the "=" lies past the 65th byte
        text.substr(0, 20) + " " + text.substr(20),
        text.substr(0, 20) + "\t" + text.substr(20),
        text.substr(0, 43),
        "dwdtCnMYpX08FsFyUbJmRd9ML4frwJkqsXf7pR25LC-=",
        "dwdtCnMYpX08FsFyUbJmRd9ML4frwJkqsXf7pR25LC==",
        fixtures::alice.privateWire,
        "\xEF\xBB\xBF" + text,   // byte order mark is not white space
        "\xC2" + text,           // invalid UTF-8 is not white space
        text + "\xA0",           // a lone continuation byte neither
        "\xC0\xA0" + text,       // overlong form of a space
        fixtures::zeroKeyText,  // all-zero key
    };
    for (const auto& input : cases) {
        auto key = readFrom(input);
        ASSERT_FALSE(key) << '"' << input << '"';
        // Every kind of bad content gives this one message, with no detail of the cause, unlike
        // the wire form.
        EXPECT_EQ(key.error().message, "invalid private key") << '"' << input << '"';
    }
}

TEST(ReadPrivateKey, StopsAtSixtyFiveBytes) {
    const std::string text(aliceText);
    const std::string input = text + "\n" + std::string(20, ' ') + "REST";
    doubles::MemorySource source(input, {7});
    ASSERT_TRUE(readPrivateKey(source));
    // Each read asks for what is left of the 65 bytes, and none follows
    // the 65th.
    EXPECT_EQ(source.handedOut(), 65u);
    // With 7 bytes handed out at a time, the first read asks for 65 at offset 0, the second for 58
    // at 7, and the last for 2 at 63.
    for (const auto& read : source.reads()) EXPECT_EQ(read.at + read.asked, 65u);
}

TEST(ReadPrivateKey, ReadFailurePassesThrough) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The write end of a pipe is open but cannot be read, so the read fails with EBADF at once
    // instead of blocking. The path given here appears in the message.
    Stream writeEnd(fds[1], "/dev/stdin");  // reading it fails
    auto key = readPrivateKey(writeEnd);
    ::close(fds[0]);
    ::close(fds[1]);
    // Checked only after both ends are closed, since a failing ASSERT_FALSE leaves the test at
    // once and would leak them.
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error().message, "read /dev/stdin: bad file descriptor");
    EXPECT_EQ(key.error().code, EBADF);
}
