// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "client/lookup.hpp"

#include <cerrno>

#include "message_text.hpp"
#include "platform/directory.hpp"

namespace divuroz {

std::string_view socketInterfaceName(std::string_view socketPath) {
    std::string_view name = socketPath;
    if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    // Cut after the directory is gone, so the dot in "/a.d/wg0" does no harm and "wg0" remains.
    if (auto dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    return name;
}

Result<std::string> findSocket(std::string_view interfaceName) {
    const std::string directory(socketDirectory);
    // Every entry that can match begins with the interface name: the listing
    // passes over the rest, so the lookup grows with the directory linearly.
    auto entries = listDirectory(directory.c_str(), interfaceName);
    if (!entries) return fail(std::move(entries.error()));

    // The smallest matching name: std::string compares as unsigned bytes, a
    // prefix first.
    const std::string* first = nullptr;
    for (const auto& entry : *entries) {
        if (!entry.isSocket || socketInterfaceName(entry.name) != interfaceName) continue;
        if (first == nullptr || entry.name < *first) first = &entry.name;
    }
    if (first == nullptr) return fail(notFoundFailure());
    return concat(directory, "/", *first);
}

Error notFoundFailure() { return Error::plain("file does not exist"); }

Result<> applyNotFoundRule(Result<> outcome) {
    if (!outcome && outcome.error().code == ENOENT) return fail(notFoundFailure());
    return outcome;
}

}  // namespace divuroz
