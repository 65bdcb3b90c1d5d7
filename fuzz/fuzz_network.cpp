// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Network prefixes in CIDR notation.
//
// The whole input is the prefix text. Checked:
// - parseNetwork accepts exactly an IPv4 or IPv6 literal without a zone, "/"
//   and decimal digits worth at most 32 or 128, gives the literal's bytes with
//   every bit after the prefix cleared, and otherwise fails with
//   "invalid CIDR address: TEXT";
// - formatNetwork gives the reference text form (an IPv4-mapped network as the
//   IPv4 network it stands for), which parses back to the same network after
//   that same mapping, and formats again to the same text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/address.hpp"
#include "fuzz_support.hpp"

namespace {

using fuzz::check;

// A network as it reads back from its text form.
divuroz::Network normalised(divuroz::Network n) {
    if (n.address.size == 16 && n.prefixLength >= 96 && fuzz::isMapped(n.address.bytes.data())) {
        divuroz::Network v4;
        std::copy(n.address.bytes.begin() + 12, n.address.bytes.end(), v4.address.bytes.begin());
        v4.address.size = 4;
        v4.prefixLength = static_cast<std::uint8_t>(n.prefixLength - 96);
        return v4;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::asText(data, size);

    auto network = divuroz::parseNetwork(text);
    auto ref = fuzz::refNetwork(text);
    check(network.has_value() == ref.has_value(), "parseNetwork accepts exactly the reference's texts", text);
    if (!network) {
        check(network.error().message == "invalid CIDR address: " + std::string(text), "parseNetwork's failure text",
              network.error().message);
        return 0;
    }
    check(*network == *ref, "parseNetwork gives the masked address and the length", text);

    const std::string formatted = divuroz::formatNetwork(*network);
    check(formatted == fuzz::refNetworkText(*network), "formatNetwork gives the text form", formatted);
    auto again = divuroz::parseNetwork(formatted);
    check(again.has_value(), "the formatted network parses", formatted);
    check(*again == normalised(*network), "the formatted network parses to the same network", formatted);
    check(divuroz::formatNetwork(*again) == formatted, "formatting is stable", formatted);
    return 0;
}
