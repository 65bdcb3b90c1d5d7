// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Finding an interface's configuration socket, running an exchange on it,
// and the not-found rule.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "error.hpp"

namespace divuroz {

inline constexpr std::string_view socketDirectory = "/var/run/wireguard";

// The entry name of the socket path less its last extension:
// "wg0.sock" -> "wg0", "a.b.sock" -> "a.b", "wg0" -> "wg0", ".sock" -> "".
std::string_view socketInterfaceName(std::string_view socketPath);

// The socket path of the first socket entry, in byte order of names, whose
// interface name equals `interfaceName`; a shorter name comes before a
// longer one that it begins. Links are never followed. No match is the
// not-found error; a directory that cannot be listed, the listing's failure
// (a missing one rests on ENOENT, which the rule below turns into the
// not-found error).
Result<std::string> findSocket(std::string_view interfaceName);

// "file does not exist", a failure of the tool's own: the rule below passes
// it on as it is.
Error notFoundFailure();

// The not-found rule: every failure that rests on ENOENT becomes the plain
// not-found error.
Result<> applyNotFoundRule(Result<> outcome);

// What show and set do with an interface: find its socket, run `exchange`
// (called with the socket's path, returning Result<>) on it, and apply the
// not-found rule once, to the lookup and the exchange together.
template <class Exchange>
Result<> exchangeWithInterface(std::string_view interfaceName, Exchange&& exchange) {
    auto socketPath = findSocket(interfaceName);
    if (!socketPath) return applyNotFoundRule(fail(std::move(socketPath.error())));
    return applyNotFoundRule(std::forward<Exchange>(exchange)(std::string_view(*socketPath)));
}

}  // namespace divuroz
