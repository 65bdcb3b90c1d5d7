// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Stands in for linux/open_watch.cpp where there is no inotify.
#include "open_watch.hpp"

namespace e2e {

OpenWatch::OpenWatch(const std::string&) {}

bool OpenWatch::opened() { return seen_; }

}  // namespace e2e
