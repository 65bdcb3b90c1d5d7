// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// A watch that tells whether anybody opened a file.
#pragma once

#include <string>

#include "fd.hpp"

namespace e2e {

// Watches a file from construction on; opened() tells whether anybody has
// opened it since. Setting up the watch opens nothing. On Linux it is an
// inotify watch. Other systems tell nobody of an open: there opened() stays
// false, so a check that a file stays unopened rests on the rest of the test.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& path);
    bool opened();

private:
    Fd watch_;
    bool seen_ = false;
};

}  // namespace e2e
