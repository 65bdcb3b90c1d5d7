// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "open_watch.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace e2e {

OpenWatch::OpenWatch(const std::string& path) : watch_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (!watch_) throw std::runtime_error(std::string("inotify_init1: ") + std::strerror(errno));
    if (::inotify_add_watch(watch_.get(), path.c_str(), IN_OPEN) < 0) {
        throw std::runtime_error("inotify_add_watch " + path + ": " + std::strerror(errno));
    }
}

bool OpenWatch::opened() {
    alignas(inotify_event) char buffer[4096];
    ssize_t got;
    // The descriptor is non-blocking, so an empty queue makes read fail and ends the loop.
    while ((got = ::read(watch_.get(), buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_OPEN) seen_ = true;
            // Records vary in length.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return seen_;
}

}  // namespace e2e
