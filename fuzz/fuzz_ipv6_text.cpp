// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Text forms of addresses built from raw bytes.
//
// Input: 16 address bytes (missing ones are zero), then a flags byte (bit 0:
// overwrite the first 12 bytes with the IPv4-mapped prefix), a prefix length
// byte, two port bytes, and the rest as a zone. Checked:
// - formatIPv6 reads back through inet_pton(AF_INET6) to the same bytes, is
//   lower case, has no '.', at most one "::" and is the RFC 5952 form;
// - formatIPv4 of the last four bytes is dotted decimal without leading zeros;
// - formatEndpoint and formatNetwork of the 16-byte and of the 4-byte address
//   give the text forms, IPv4-mapped addresses in dotted decimal.
#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "domain/address.hpp"
#include "fuzz_support.hpp"

namespace {

using fuzz::check;

void clearHostBits(divuroz::IpAddress& a, unsigned length) {
    for (unsigned bit = length; bit < a.size * 8u; ++bit) {
        a.bytes[bit / 8] &= static_cast<std::uint8_t>(~(0x80u >> (bit % 8)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t bytes[16] = {};
    std::copy(data, data + std::min<std::size_t>(size, 16), bytes);
    auto at = [&](std::size_t i) -> std::uint8_t { return i < size ? data[i] : 0; };
    const std::uint8_t flags = at(16);
    if (flags & 1) {
        std::fill(bytes, bytes + 10, 0);
        bytes[10] = bytes[11] = 0xff;
    }
    const unsigned prefix = at(17);
    const auto port = static_cast<std::uint16_t>((at(18) << 8) | at(19));
    const std::string zone = size > 20 ? std::string(fuzz::asText(data + 20, size - 20)) : std::string();

    // formatIPv6
    const std::string text = divuroz::formatIPv6(bytes);
    std::uint8_t back[16];
    check(::inet_pton(AF_INET6, text.c_str(), back) == 1 && std::equal(bytes, bytes + 16, back),
          "formatIPv6 reads back to the same bytes", text);
    check(text.find('.') == std::string::npos, "formatIPv6 has no dotted tail", text);
    check(text.find_first_not_of("0123456789abcdef:") == std::string::npos, "formatIPv6 is lower-case hex", text);
    const std::size_t first = text.find("::");
    check(first == std::string::npos || text.find("::", first + 1) == std::string::npos, "formatIPv6 has one \"::\"",
          text);
    check(text == fuzz::refIPv6(bytes), "formatIPv6 is the RFC 5952 form", text);

    // formatIPv4
    const std::string v4 = divuroz::formatIPv4(bytes + 12);
    char ntop[INET_ADDRSTRLEN];
    check(::inet_ntop(AF_INET, bytes + 12, ntop, sizeof ntop) != nullptr && v4 == ntop, "formatIPv4 is dotted decimal",
          v4);

    // Endpoints and networks, 16 bytes and 4 bytes.
    for (const std::uint8_t addressSize : {std::uint8_t{16}, std::uint8_t{4}}) {
        divuroz::IpAddress address;
        address.size = addressSize;
        std::copy(bytes + 16 - addressSize, bytes + 16, address.bytes.begin());

        divuroz::UdpEndpoint endpoint{address, port, addressSize == 16 ? zone : std::string()};
        const std::string endpointText = divuroz::formatEndpoint(endpoint);
        check(endpointText == fuzz::refEndpointText(endpoint), "formatEndpoint gives the text form", endpointText);
        if (addressSize == 16 && fuzz::isMapped(bytes)) {
            // Dotted decimal; brackets only for a zone with a colon in it.
            const std::string host = v4 + (zone.empty() ? ":" : "%");
            check(endpointText.starts_with(host) ||
                      (zone.find(':') != std::string::npos && endpointText.starts_with("[" + host)),
                  "formatEndpoint writes an IPv4-mapped address in dotted decimal", endpointText);
        }

        divuroz::Network network;
        network.address = address;
        network.prefixLength = static_cast<std::uint8_t>(prefix % (addressSize * 8u + 1));
        clearHostBits(network.address, network.prefixLength);
        const std::string networkText = divuroz::formatNetwork(network);
        check(networkText == fuzz::refNetworkText(network), "formatNetwork gives the text form", networkText);
        if (addressSize == 16 && network.prefixLength >= 96 && fuzz::isMapped(network.address.bytes.data())) {
            check(networkText.find(':') == std::string::npos, "formatNetwork writes an IPv4-mapped network as IPv4",
                  networkText);
        }
    }

    // The empty address of an endpoint.
    divuroz::UdpEndpoint none{{}, port, {}};
    check(divuroz::formatEndpoint(none) == ":" + std::to_string(port), "an endpoint without address is \":PORT\"");
    return 0;
}
