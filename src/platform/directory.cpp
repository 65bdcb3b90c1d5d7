// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "platform/directory.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/vector_registers.hpp"

#include "message_text.hpp"

namespace divuroz {

namespace {
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
}  // namespace

Result<std::vector<DirectoryEntry>> listDirectory(const char* path, std::string_view prefix) {
    clearVectorRegisters();  // a directory of a network or user-space file system may wait
    std::unique_ptr<DIR, DirCloser> dir(::opendir(path));  // close-on-exec on Linux and macOS
    if (!dir) {
        const int code = errno;
        return fail(Error::system("open", path, code));
    }

    std::vector<DirectoryEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            const int code = errno;
            if (code != 0) return fail(Error::system("readdirent", path, code));
            break;
        }
        const char* name = entry->d_name;
        if (!std::string_view(name).starts_with(prefix)) continue;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;

        bool isSocket;
        if (entry->d_type != DT_UNKNOWN) {
            isSocket = entry->d_type == DT_SOCK;
        } else {
            // Some file systems report no type: ask for the entry itself.
            struct stat st;
            if (::fstatat(::dirfd(dir.get()), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                const int code = errno;
                if (code == ENOENT) continue;
                return fail(Error::system("lstat", concat(path, "/", name), code));
            }
            isSocket = S_ISSOCK(st.st_mode);
        }
        entries.push_back({name, isSocket});
    }
    return entries;
}

}  // namespace divuroz
