// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Finding an interface's configuration socket, and the not-found rule.
#pragma once

#include <string>
#include <string_view>

#include "error.hpp"

namespace divuroz {

inline constexpr std::string_view socketDirectory = "/var/run/wireguard";

// The entry name of the socket path less its last extension:
// "wg0.sock" -> "wg0", "a.b.sock" -> "a.b", "wg0" -> "wg0", ".sock" -> "".
std::string_view socketInterfaceName(std::string_view socketPath);

// The socket path of the first socket entry, in byte order of names, whose
// interface name equals `interfaceName`. A missing directory counts as empty.
Result<std::string> findSocket(std::string_view interfaceName);

// "file does not exist", a failure of the tool's own: the rule below passes
// it on as it is.
Error notFoundFailure();

// Every failure that rests on ENOENT becomes the plain not-found error. Each
// command applies it once, to the lookup and its exchange together.
Result<> applyNotFoundRule(Result<> outcome);

}  // namespace divuroz
