// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Files for tests: a private temporary directory.
#pragma once

#include <sys/types.h>

#include <string>

namespace e2e {

// A fresh directory under /tmp, removed with its content by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes `content` to the file `name` in the directory; returns its path.
    std::string write(const std::string& name, const std::string& content, mode_t mode = 0600) const;

private:
    std::string path_;
};

}  // namespace e2e
