// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Directory listing with the type of each entry itself: links are never
// followed, so a link to a socket is not a socket.
#pragma once

#include <string>
#include <vector>

#include "error.hpp"

namespace divuroz {

struct DirectoryEntry {
    std::string name;
    bool isSocket = false;
};

// Every entry but "." and "..", in the order the system lists them. An entry
// that disappears while its type is being determined is left out. Failures:
// "open PATH: reason" or "readdirent PATH: reason", with the errno.
Result<std::vector<DirectoryEntry>> listDirectory(const char* path);

}  // namespace divuroz
