// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Linked into the fuzz targets that resolve endpoints. They feed only numeric
// hosts and ports, so the resolver and the service database must never be
// reached; these definitions take the place of the C library's and turn any
// call into a crash that libFuzzer keeps, instead of a query on the network.
#include <netdb.h>

#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void refuse(const char* function, const char* name) {
    std::fprintf(stderr, "\n==== property violated: %s(\"%s\") called while fuzzing numeric endpoints\n", function,
                 name != nullptr ? name : "(null)");
    std::abort();
}
}  // namespace

extern "C" {

int getaddrinfo(const char* node, const char*, const struct addrinfo*, struct addrinfo**) {
    refuse("getaddrinfo", node);
}

struct hostent* gethostbyname(const char* name) { refuse("gethostbyname", name); }

struct hostent* gethostbyname2(const char* name, int) { refuse("gethostbyname2", name); }

struct servent* getservbyname(const char* name, const char*) { refuse("getservbyname", name); }

}  // extern "C"
