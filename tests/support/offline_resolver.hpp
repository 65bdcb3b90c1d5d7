// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// A resolver that answers from a fixed table instead of the system's name
// resolution, so that endpoint names can be resolved where no query may be
// sent (fuzzers) and with answers a test knows. Header-only, like
// memory_source.hpp.
//
// Names: "gateway.test" (192.0.2.1, then 2001:db8::1), "v6first.test"
// (2001:db8::2, then 198.51.100.2), "v6only.test" (2001:db8::3),
// "v4only.test" (203.0.113.4). Services: "wireguard" (51820), "domain" (53).
// Anything else fails as the system's resolver words it.
#pragma once

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resolve.hpp"

namespace doubles {

class OfflineResolver final : public divuroz::Resolver {
public:
    divuroz::Result<std::vector<divuroz::IpAddress>> hostAddresses(std::string_view host) const override {
        if (host == "gateway.test") return addresses({"192.0.2.1", "2001:db8::1"});
        if (host == "v6first.test") return addresses({"2001:db8::2", "198.51.100.2"});
        if (host == "v6only.test") return addresses({"2001:db8::3"});
        if (host == "v4only.test") return addresses({"203.0.113.4"});
        return divuroz::fail(divuroz::lookupFailure(host, "no such host"));
    }

    divuroz::Result<std::uint16_t> udpPort(std::string_view service) const override {
        if (service == "wireguard") return std::uint16_t{51820};
        if (service == "domain") return std::uint16_t{53};
        return divuroz::fail(divuroz::unknownServiceFailure(service));
    }

private:
    static std::vector<divuroz::IpAddress> addresses(std::initializer_list<const char*> texts) {
        std::vector<divuroz::IpAddress> out;
        for (const char* text : texts) {
            divuroz::IpAddress address;
            const bool v6 = std::string_view(text).find(':') != std::string_view::npos;
            ::inet_pton(v6 ? AF_INET6 : AF_INET, text, address.bytes.data());
            address.size = v6 ? 16 : 4;
            out.push_back(address);
        }
        return out;
    }
};

}  // namespace doubles
