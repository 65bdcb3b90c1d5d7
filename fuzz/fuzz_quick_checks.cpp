// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The quick checks that the get-reply reader applies to the usual forms of
// values, against the exact operations that decide everything else.
//
// The whole input is the text; every check runs on it, followed in memory
// by two different paddings, and must give the same answer after both: the
// checks read whole blocks past the text's end and may not judge those bytes.
// A quick check may only accept: where it does, the exact operation must
// accept the same text, or else a value would pass that must fail. Checked:
// - isPlainIPv4 and isPlainIPv6 against inet_pton (parseIPv4Literal,
//   parseIPv6Literal); and the text forms that the tool and daemons write
//   (dotted decimal, RFC 5952) are always plain;
// - isPlainEndpoint against resolveEndpoint (on texts that need no lookup;
//   no_lookup.cpp turns any lookup into a crash) and isPlainNetwork against
//   parseNetwork, with the written forms of both always plain;
// - parseInteger against a reference of the integer rule: value, outcome and
//   the whole failure message; isPlainInteger exactly for 1 to 18 digits;
// - isKeyWire exactly where decodeKeyWire succeeds;
// - the framing's quick path of a key line (PendingLines::next with isKeyWire
//   vouching for a value of 64 bytes), on the input as pending lines: it
//   takes the line that the framing takes without it, and only one whose
//   value decodeKeyWire accepts;
// - the classes of 16-byte blocks, their order against the next 16 bytes as
//   bounds, and the 32-byte line scans, by the build's kernel and by the
//   portable word kernel, against byte loops, at every offset of the input.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/reply_lines.hpp"
#include "domain/address.hpp"
#include "domain/integer.hpp"
#include "domain/keys.hpp"
#include "domain/quick_checks.hpp"
#include "fuzz_support.hpp"
#include "memory_source.hpp"
#include "message_text.hpp"
#include "padded_buffer.hpp"
#include "platform/inet.hpp"
#include "platform/scan/scan.hpp"
#include "platform/scan/word.hpp"

namespace {

using fuzz::check;

// The answer of a quick check on the text, the same with zeros and with the
// text itself repeated after it.
template <class Check>
bool quick(Check quickCheck, std::string_view text) {
    std::string repeated(text);
    while (repeated.size() < text.size() + divuroz::textPadding)
        repeated += text.empty() ? std::string_view("0") : text;
    const bool answer = quickCheck(doubles::PaddedBuffer(text).text());
    const doubles::PaddedBuffer followed(repeated, '0');
    check(quickCheck(followed.text().first(text.size())) == answer,
          "a quick check does not judge the bytes after the text", text);
    return answer;
}

void checkIPv4(std::string_view text) {
    const bool plain = quick(divuroz::isPlainIPv4, text);
    const auto exact = divuroz::parseIPv4Literal(text);
    if (plain) check(exact.has_value(), "a plain IPv4 address is inet_pton's", text);
    if (exact && divuroz::formatIPv4(exact->bytes.data()) == text)
        check(plain, "dotted decimal as written is plain", text);
}

void checkIPv6(std::string_view text) {
    const bool plain = quick(divuroz::isPlainIPv6, text);
    const auto exact = divuroz::parseIPv6Literal(text);
    if (plain) check(exact.has_value(), "a plain IPv6 address is inet_pton's", text);
    if (exact && divuroz::formatIPv6(exact->bytes.data()) == text) check(plain, "RFC 5952 text is plain", text);
}

void checkEndpoint(std::string_view text) {
    const bool plain = quick(divuroz::isPlainEndpoint, text);
    // A plain text needs no lookup: resolving it here would crash otherwise.
    if (!plain && !fuzz::endpointIsOffline(text)) return;
    const auto exact = divuroz::resolveEndpoint(text);
    if (plain) check(exact.has_value(), "resolveEndpoint accepts a plain endpoint", text);
    if (exact && exact->zone.empty() && exact->address.size != 0 && divuroz::formatEndpoint(*exact) == text) {
        check(plain, "an endpoint as written is plain", text);
    }
}

void checkNetwork(std::string_view text) {
    const bool plain = quick(divuroz::isPlainNetwork, text);
    const auto exact = divuroz::parseNetwork(text);
    if (plain) check(exact.has_value(), "parseNetwork accepts a plain network", text);
    if (exact && divuroz::formatNetwork(*exact) == text) check(plain, "a network as written is plain", text);
}

void checkInteger(std::string_view text) {
    std::string reason;
    const auto expected = fuzz::refInteger(text, &reason);
    const auto got = divuroz::parseInteger(text);
    if (expected) {
        check(got && *got == *expected, "parseInteger gives the value", text);
    } else {
        check(!got && got.error().message == "invalid integer " + divuroz::quoteBytes(text) + ": " + reason,
              "parseInteger fails with the value and the reason", text);
    }
    const bool digitsOnly = !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    check(quick(divuroz::isPlainInteger, text) == (digitsOnly && text.size() <= 18), "isPlainInteger is 1 to 18 digits",
          text);
}

void checkKey(std::string_view text) {
    check(quick(divuroz::isKeyWire, text) == divuroz::decodeKeyWire(text).has_value(),
          "isKeyWire agrees with decodeKeyWire", text);
}

// The first line of `pending` as the framing takes it, with isKeyWire
// vouching for values of 64 bytes or with nothing vouched for.
struct FirstLine {
    std::string text;
    std::size_t equals;
    bool oneEquals;
    bool vouched;
};
FirstLine firstLine(const std::string& pending, bool vouch) {
    doubles::MemorySource source(pending);
    divuroz::LineReader reader(source);
    (void)reader.fill();
    divuroz::PendingLines lines = reader.lines();
    const divuroz::Line line = vouch ? lines.next<divuroz::keyWireSize>(divuroz::isKeyWire) : lines.next();
    return {std::string(line.text.view()), line.equals, line.oneEquals, line.valueVouched};
}

void checkWireKeyLine(std::string_view text) {
    // As pending lines, the input ends with a line feed.
    const std::string pending = std::string(text) + "\n";
    const FirstLine quick = firstLine(pending, true);
    const FirstLine framed = firstLine(pending, false);
    check(quick.text == framed.text && quick.equals == framed.equals && quick.oneEquals == framed.oneEquals,
          "the quick path of a key line takes the line that the framing takes", text);
    if (!quick.vouched) return;
    check(quick.oneEquals && divuroz::decodeKeyWire(std::string_view(quick.text).substr(quick.equals + 1)).has_value(),
          "decodeKeyWire accepts the value of a key line taken by the quick path", text);
}

// The bits of the bytes of a window that `is` holds for.
template <class Predicate>
std::uint32_t bitsWhere(const char* window, std::size_t size, Predicate is) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (is(static_cast<unsigned char>(window[i]))) bits |= std::uint32_t{1} << i;
    }
    return bits;
}

void checkScan(std::string_view text) {
    // Every offset, with the text repeated to fill 32 bytes behind it.
    char window[divuroz::scanWidth];
    for (std::size_t offset = 0; offset < std::max<std::size_t>(text.size(), 1); ++offset) {
        for (std::size_t i = 0; i < sizeof window; ++i) {
            window[i] = text.empty() ? '\n' : text[(offset + i) % text.size()];
        }
        const std::string_view shown(window, sizeof window);
        const auto is = [](unsigned char c) { return [c](unsigned char b) { return b == c; }; };
        const std::uint32_t lineFeeds = bitsWhere(window, sizeof window, is('\n'));
        const std::uint32_t equalSigns = bitsWhere(window, sizeof window, is('='));
        check(divuroz::equalTo32(window, '\n') == lineFeeds && divuroz::equalTo32(window, '=') == equalSigns,
              "the scan finds every line feed and equals sign", shown);
        check(divuroz::equalToEither32(window, '\n', '=') == (lineFeeds | equalSigns),
              "the joint scan finds every line feed and equals sign", shown);

        const divuroz::Block block = divuroz::loadBlock(window);
        const auto words = divuroz::scan::word::loadBlock(window);
        const std::size_t n = divuroz::blockSize;
        const auto digit = [](unsigned char b) { return b >= '0' && b <= '9'; };
        const auto hex = [&](unsigned char b) { return digit(b) || ((b | 0x20) >= 'a' && (b | 0x20) <= 'f'); };
        const std::uint32_t digits = bitsWhere(window, n, digit), hexes = bitsWhere(window, n, hex);
        const std::uint32_t colons = bitsWhere(window, n, is(':'));
        check(divuroz::between(block, '0', '9') == digits && divuroz::scan::word::between(words, '0', '9') == digits,
              "a range finds every digit", shown);
        check(divuroz::hexDigits(block) == hexes && divuroz::scan::word::hexDigits(words) == hexes,
              "the hexadecimal digits are found", shown);
        check(divuroz::equalTo(block, ':') == colons && divuroz::scan::word::equalTo(words, ':') == colons,
              "every colon is found", shown);
        // The block against the next one as its bounds.
        std::uint32_t over = 0, under = 0, same = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const auto b = static_cast<unsigned char>(window[i]), l = static_cast<unsigned char>(window[n + i]);
            if (b > l) over |= std::uint32_t{1} << i;
            if (b < l) under |= std::uint32_t{1} << i;
            if (b == l) same |= std::uint32_t{1} << i;
        }
        const divuroz::Block bounds = divuroz::loadBlock(window + n);
        const auto wordBounds = divuroz::scan::word::loadBlock(window + n);
        check(divuroz::above(block, bounds) == over && divuroz::scan::word::above(words, wordBounds) == over,
              "the bytes above their bounds are found", shown);
        check(divuroz::below(block, bounds) == under && divuroz::scan::word::below(words, wordBounds) == under,
              "the bytes below their bounds are found", shown);
        check(divuroz::sameAs(block, bounds) == same && divuroz::scan::word::sameAs(words, wordBounds) == same,
              "the bytes equal to their bounds are found", shown);
        if (offset >= 64) break;  // enough offsets for long inputs
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::asText(data, size);
    checkIPv4(text);
    checkIPv6(text);
    checkEndpoint(text);
    checkNetwork(text);
    checkInteger(text);
    checkKey(text);
    checkWireKeyLine(text);
    checkScan(text);
    return 0;
}
