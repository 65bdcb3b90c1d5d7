// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Directory listing with the type of each entry itself: links are never
// followed, so a link to a socket is not a socket.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"

namespace divuroz {

struct DirectoryEntry {
    std::string name;
    bool isSocket = false;
};

// Every entry but "." and ".." whose name starts with `prefix`, in the order
// the system lists them. The others are passed over as they are read: no
// name is kept nor any type asked for, so a large directory costs little
// more than its reading. An entry that disappears while its type is being
// determined is left out. Failures: "open PATH: reason" or
// "readdirent PATH: reason", with the errno.
Result<std::vector<DirectoryEntry>> listDirectory(const char* path, std::string_view prefix);

}  // namespace divuroz
