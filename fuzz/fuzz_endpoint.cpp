// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Endpoint texts: splitting into host and port, and resolving numeric hosts.
//
// The whole input is the endpoint text. Inputs whose host is neither empty
// nor an IP literal (with an optional zone after an IPv6 one), or whose port
// is not numeric, are skipped before resolveEndpoint is called: this target
// never looks a name or a service up (no_lookup.cpp makes sure). Checked:
// - splitHostPort agrees with a reference splitter, and its failures read
//   "address TEXT: " and one of the five reasons;
// - resolveEndpoint succeeds exactly when the text splits, the port is 0 to
//   65535 and the host is a literal; it gives that port, the literal's bytes
//   and the zone; a bad port fails with "address PORT: invalid port";
// - formatEndpoint gives the reference text form, and resolving that text
//   again gives the same endpoint (an IPv4-mapped address coming back as the
//   IPv4 address it stands for).
#include <cstdint>
#include <string>
#include <string_view>

#include "domain/address.hpp"
#include "fuzz_support.hpp"

namespace {

using fuzz::check;

bool isSplitReason(std::string_view message, std::string_view text) {
    const std::string prefix = "address " + std::string(text) + ": ";
    if (!message.starts_with(prefix)) return false;
    message.remove_prefix(prefix.size());
    return message == "missing port in address" || message == "too many colons in address" ||
           message == "missing ']' in address" || message == "unexpected '[' in address" ||
           message == "unexpected ']' in address";
}

// An endpoint as it reads back from its text form: an IPv4-mapped IPv6
// address becomes the IPv4 address.
divuroz::UdpEndpoint normalised(divuroz::UdpEndpoint e) {
    if (e.address.size == 16 && fuzz::isMapped(e.address.bytes.data())) {
        divuroz::IpAddress v4;
        std::copy(e.address.bytes.begin() + 12, e.address.bytes.end(), v4.bytes.begin());
        v4.size = 4;
        e.address = v4;
    }
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::asText(data, size);

    auto ref = fuzz::refSplitHostPort(text);
    auto parts = divuroz::splitHostPort(text);
    check(parts.has_value() == ref.has_value(), "splitHostPort accepts exactly the reference's texts", text);
    if (parts) {
        check(parts->host == ref->host && parts->port == ref->port, "splitHostPort gives the reference's parts", text);
    } else {
        check(isSplitReason(parts.error().message, text), "splitHostPort's failure text", parts.error().message);
    }

    if (!fuzz::endpointIsOffline(text)) return 0;

    auto endpoint = divuroz::resolveEndpoint(text);
    if (text.empty()) {
        check(endpoint && *endpoint == divuroz::UdpEndpoint{}, "the empty endpoint is no address and port 0");
    } else if (!ref) {
        check(!endpoint && isSplitReason(endpoint.error().message, text), "resolveEndpoint fails as the split does",
              text);
        return 0;
    } else {
        auto port = fuzz::refPort(ref->port);
        if (!port) {
            check(!endpoint && endpoint.error().message == "address " + std::string(ref->port) + ": invalid port",
                  "resolveEndpoint refuses a port out of range", text);
            return 0;
        }
        check(endpoint.has_value(), "resolveEndpoint accepts a numeric endpoint", text);
        check(endpoint->port == *port, "resolveEndpoint gives the port", text);
        const std::string_view host = ref->host;
        divuroz::UdpEndpoint expected;
        expected.port = *port;
        if (auto v4 = fuzz::refLiteral(host, AF_INET)) {
            expected.address = *v4;
        } else if (auto v6 = fuzz::refLiteral(host, AF_INET6)) {
            expected.address = *v6;
        } else if (!host.empty()) {
            const std::size_t percent = host.find('%');
            expected.address = *fuzz::refLiteral(host.substr(0, percent), AF_INET6);
            expected.zone = std::string(host.substr(percent + 1));
        }
        check(*endpoint == expected, "resolveEndpoint gives the literal's address and zone", text);
    }

    const std::string formatted = divuroz::formatEndpoint(*endpoint);
    check(formatted == fuzz::refEndpointText(*endpoint), "formatEndpoint gives the text form",
          formatted + " for " + std::string(text));

    // A zone on an IPv4-mapped address goes out after the dotted form
    // ("192.0.2.1%zone:7"), which no longer reads as a literal; nothing to
    // resolve again then.
    if (!fuzz::endpointIsOffline(formatted)) {
        check(endpoint->address.size == 16 && fuzz::isMapped(endpoint->address.bytes.data()) && !endpoint->zone.empty(),
              "formatEndpoint gives a numeric text", formatted);
        return 0;
    }
    auto again = divuroz::resolveEndpoint(formatted);
    check(again.has_value(), "the formatted endpoint resolves", formatted);
    check(*again == normalised(*endpoint), "the formatted endpoint resolves to the same endpoint", formatted);
    check(divuroz::formatEndpoint(*again) == formatted, "formatting is stable", formatted);
    return 0;
}
