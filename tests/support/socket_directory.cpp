// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "socket_directory.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace e2e {
namespace {

std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

DirectoryClaim::DirectoryClaim(std::string path) : path_(std::move(path)) {
    struct stat status {};
    if (::lstat(path_.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            refusal_ = failure("lstat " + path_);
        } else if (::mkdir(path_.c_str(), mode_) != 0 || ::chmod(path_.c_str(), mode_) != 0) {
            refusal_ = failure("mkdir " + path_);
        }
        return;
    }
    if (!S_ISDIR(status.st_mode)) {
        refusal_ = path_ + " is not a directory";
        return;
    }
    existed_ = true;
    mode_ = status.st_mode & 07777;
    owner_ = status.st_uid;
    group_ = status.st_gid;
    std::error_code error;
    std::string entries;
    for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
        entries += " " + entry.path().filename().string();
    }
    if (error) {
        refusal_ = "cannot list " + path_ + ": " + error.message();
    } else if (!entries.empty()) {
        refusal_ = path_ + " holds" + entries + ": the tests take it only when it is empty";
    }
}

DirectoryClaim::~DirectoryClaim() {
    if (!refusal_.empty()) return;
    std::error_code error;
    struct stat status {};
    if (::lstat(path_.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && existed_) {
        // Emptied, not made anew: it keeps its inode and its owner.
        for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
            std::filesystem::remove_all(entry.path(), error);
            if (error) break;
        }
    } else {
        std::filesystem::remove_all(path_, error);  // a link goes itself
        if (!error && existed_ && (::mkdir(path_.c_str(), mode_) != 0 || ::chown(path_.c_str(), owner_, group_) != 0)) {
            ADD_FAILURE() << failure("cannot make " + path_ + " again");
        }
    }
    if (error) ADD_FAILURE() << "cannot empty " << path_ << ": " << error.message();
    if (existed_ && ::chmod(path_.c_str(), mode_) != 0) ADD_FAILURE() << failure("chmod " + path_);
}

}  // namespace e2e
