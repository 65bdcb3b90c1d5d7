#include "files.hpp"

#include <sys/inotify.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace e2e {
namespace {

[[noreturn]] void throwErrno(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

TempDir::TempDir() {
    char pattern[] = "/tmp/divuroz-e2e-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throwErrno("mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& content, mode_t mode) const {
    const std::string path = path_ + "/" + name;
    Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (!file) throwErrno("create " + path);
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(file.get(), content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throwErrno("write " + path);
        written += static_cast<std::size_t>(n);
    }
    return path;
}

OpenWatch::OpenWatch(const std::string& path) : inotify_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (!inotify_) throwErrno("inotify_init1");
    if (::inotify_add_watch(inotify_.get(), path.c_str(), IN_OPEN) < 0) throwErrno("inotify_add_watch " + path);
}

bool OpenWatch::opened() {
    alignas(inotify_event) char buffer[4096];
    ssize_t got;
    while ((got = ::read(inotify_.get(), buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_OPEN) seen_ = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return seen_;
}

}  // namespace e2e
