// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "client/lookup.hpp"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "message_text.hpp"
#include "platform/directory.hpp"

namespace divuroz {

std::string_view socketInterfaceName(std::string_view socketPath) {
    std::string_view name = socketPath;
    if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (auto dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    return name;
}

Result<std::string> findSocket(std::string_view interfaceName) {
    const std::string directory(socketDirectory);
    auto entries = listDirectory(directory.c_str());
    if (!entries) {
        if (entries.error().code == ENOENT) return fail(notFoundFailure());
        return fail(entries.error());
    }

    std::vector<std::string*> sockets;
    for (auto& entry : *entries) {
        if (entry.isSocket) sockets.push_back(&entry.name);
    }
    // std::string compares as unsigned bytes, a prefix sorting first.
    std::sort(sockets.begin(), sockets.end(), [](const std::string* a, const std::string* b) { return *a < *b; });

    for (const std::string* name : sockets) {
        if (socketInterfaceName(*name) == interfaceName) return concat(directory, "/", *name);
    }
    return fail(notFoundFailure());
}

Error notFoundFailure() { return Error::plain("file does not exist"); }

Result<> applyNotFoundRule(Result<> outcome) {
    if (!outcome && outcome.error().code == ENOENT) return fail(notFoundFailure());
    return outcome;
}

}  // namespace divuroz
