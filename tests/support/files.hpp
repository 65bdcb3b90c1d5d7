// Files for tests: a private temporary directory, and a watch that tells
// whether anybody opened a file.
#pragma once

#include <sys/types.h>

#include <string>

#include "fd.hpp"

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

// Watches a file (with inotify) from construction on; opened() tells whether
// anybody has opened it since. Setting up the watch opens nothing.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& path);
    bool opened();

private:
    Fd inotify_;
    bool seen_ = false;
};

}  // namespace e2e
