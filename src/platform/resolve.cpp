// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "platform/resolve.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstring>
#include <string>

#include "message_text.hpp"
#include "platform/vector_registers.hpp"

namespace divuroz {

namespace {

bool holdsNul(std::string_view text) { return std::memchr(text.data(), '\0', text.size()) != nullptr; }

std::string resolverReason(int status) {
    if (status == EAI_NONAME) return "no such host";
#ifdef EAI_NODATA
    if (status == EAI_NODATA) return "no such host";
#endif
    return lowerFirstLetter(::gai_strerror(status));
}

// Frees the resolver's answer on every way out.
struct AddrInfoList {
    addrinfo* head = nullptr;
    AddrInfoList() = default;
    AddrInfoList(const AddrInfoList&) = delete;
    AddrInfoList& operator=(const AddrInfoList&) = delete;
    ~AddrInfoList() {
        if (head != nullptr) ::freeaddrinfo(head);
    }
};

Result<std::vector<IpAddress>> lookupHostAddresses(std::string_view host) {
    // A name with an embedded NUL would be looked up cut short; no such name
    // can exist.
    if (holdsNul(host)) return fail(lookupFailure(host, "no such host"));

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    // No AI_ADDRCONFIG: the families configured on this machine must not
    // filter the answer.
    hints.ai_flags = 0;

    const std::string name(host);
    AddrInfoList list;
    clearVectorRegisters();  // the resolver may wait for a name server
    int status = ::getaddrinfo(name.c_str(), nullptr, &hints, &list.head);
    if (status != 0) return fail(lookupFailure(host, resolverReason(status)));

    std::vector<IpAddress> addresses;
    for (const addrinfo* entry = list.head; entry != nullptr; entry = entry->ai_next) {
        IpAddress address;
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr && entry->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in in{};
            std::memcpy(&in, entry->ai_addr, sizeof in);
            std::memcpy(address.bytes.data(), &in.sin_addr, 4);
            address.size = 4;
        } else if (entry->ai_family == AF_INET6 && entry->ai_addr != nullptr &&
                   entry->ai_addrlen >= sizeof(sockaddr_in6)) {
            sockaddr_in6 in6{};
            std::memcpy(&in6, entry->ai_addr, sizeof in6);
            std::memcpy(address.bytes.data(), &in6.sin6_addr, 16);
            address.size = 16;
        } else {
            continue;
        }
        // Some resolvers repeat each address once per socket type even when
        // one was asked for; only such direct repeats are dropped, so that
        // the resolver's order stays as it is.
        if (!addresses.empty() && addresses.back() == address) continue;
        addresses.push_back(address);
    }
    if (addresses.empty()) return fail(lookupFailure(host, "no such host"));
    return addresses;
}

Result<std::uint16_t> lookupUdpPort(std::string_view service) {
    auto unknown = [&] { return fail(unknownServiceFailure(service)); };
    if (service.empty() || holdsNul(service)) return unknown();

    const std::string name(service);
    clearVectorRegisters();  // the service database may be a network service's
    const servent* entry = ::getservbyname(name.c_str(), "udp");
    if (entry == nullptr) return unknown();
    // s_port holds the 16-bit port in network byte order.
    return ntohs(static_cast<std::uint16_t>(entry->s_port));
}

class SystemResolver final : public Resolver {
public:
    Result<std::vector<IpAddress>> hostAddresses(std::string_view host) const override {
        return lookupHostAddresses(host);
    }
    Result<std::uint16_t> udpPort(std::string_view service) const override { return lookupUdpPort(service); }
};

}  // namespace

const Resolver& systemResolver() {
    static const SystemResolver resolver;
    return resolver;
}

Error lookupFailure(std::string_view host, std::string_view reason) {
    return Error::plain(concat("lookup ", host, ": ", reason));
}

Error unknownServiceFailure(std::string_view service) {
    return Error::plain(concat("lookup udp/", service, ": unknown port"));
}

}  // namespace divuroz
