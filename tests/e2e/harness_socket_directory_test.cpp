// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The claim that the tests of show and set take on the machine's own
// /var/run/wireguard where there are no private namespaces (macOS): tried
// here on a directory of a temporary one, on every system.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "daemons.hpp"
#include "files.hpp"
#include "socket_directory.hpp"

using namespace e2e;

namespace {

struct Found {
    bool exists = false;
    bool directory = false;
    mode_t mode = 0;
    ino_t inode = 0;  // not compared by the table
    std::string entries;  // their names, sorted, each after a blank
};

Found look(const std::string& path) {
    Found found;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return found;
    found = {true, S_ISDIR(status.st_mode), static_cast<mode_t>(status.st_mode & 07777), status.st_ino, ""};
    if (!found.directory) return found;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
    std::ranges::sort(names);
    for (const std::string& name : names) found.entries += " " + name;
    return found;
}

void fill(const std::string& path) {
    std::ofstream(path + "/file") << "x";
    std::filesystem::create_directories(path + "/sub/deeper");
    std::ofstream(path + "/sub/deeper/file") << "x";
    createDeadSocket(path + "/wg0.sock");
}

TEST(HarnessSocketDirectory, ClaimsOnlyAnEmptyOrMissingDirectoryAndRemovesAllItMade) {
    struct Case {
        std::string title;
        std::function<void(const std::string& path, const std::string& outside)> before;
        std::string refusal;  // how it begins; "" when claimed
        // What the test does with a claimed directory.
        std::function<void(const std::string& path, const std::string& outside)> during;
        Found after;
        bool sameInode = true;  // the same entry at the path before and after
    };
    const auto nothing = [](const std::string&, const std::string&) {};
    const auto linkOut = [](const std::string& path, const std::string& outside) {
        std::filesystem::create_symlink(outside, path + "/out");
    };
    const Case rows[] = {
        {"missing: made, then removed",
         nothing,
         "",
         [&](const std::string& path, const std::string& outside) {
             EXPECT_EQ(look(path).mode, 0755u);
             fill(path);
             linkOut(path, outside);
         },
         {},
         false},
        {"empty, mode 0700: emptied, its mode put back",
         [](const std::string& path, const std::string&) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); },
         "",
         [&](const std::string& path, const std::string& outside) {
             fill(path);
             linkOut(path, outside);
             ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
         },
         {true, true, 0700, 0, ""}},
        {"empty, replaced by a link: made again with its mode",
         [](const std::string& path, const std::string&) { ASSERT_EQ(::mkdir(path.c_str(), 0711), 0); },
         "",
         [](const std::string& path, const std::string& outside) {
             std::filesystem::remove(path);
             std::filesystem::create_directory_symlink(outside, path);
         },
         {true, true, 0711, 0, ""},
         false},
        {"holds a file: refused, left as it was",
         [](const std::string& path, const std::string&) {
             ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
             std::ofstream(path + "/utun3.sock") << "x";
         },
         "holds utun3.sock",
         nothing,
         {true, true, 0755, 0, " utun3.sock"}},
        {"holds a hidden file: refused",
         [](const std::string& path, const std::string&) {
             ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
             std::ofstream(path + "/.hidden") << "x";
         },
         "holds .hidden",
         nothing,
         {true, true, 0755, 0, " .hidden"}},
        {"a regular file: refused, left as it was",
         [](const std::string& path, const std::string&) { std::ofstream(path) << "x"; },
         "is not a directory",
         nothing,
         {true, false, 0, 0, ""}},
        {"a link to an empty directory: refused, not followed",
         [](const std::string& path, const std::string& outside) {
             std::filesystem::create_directory_symlink(outside, path);
         },
         "is not a directory",
         nothing,
         {true, false, 0, 0, ""}},
    };
    for (const Case& row : rows) {
        SCOPED_TRACE(row.title);
        const TempDir dir;
        const std::string path = dir.path() + "/wireguard";
        const std::string outside = dir.path() + "/outside";
        ASSERT_TRUE(std::filesystem::create_directory(outside));
        std::ofstream(outside + "/keep") << "x";
        row.before(path, outside);
        const Found first = look(path);
        {
            const DirectoryClaim claim(path);
            if (row.refusal.empty()) {
                EXPECT_EQ(claim.refusal(), "");
                row.during(path, outside);
            } else {
                EXPECT_NE(claim.refusal().find(row.refusal), std::string::npos) << claim.refusal();
            }
        }
        const Found last = look(path);
        EXPECT_EQ(last.exists, row.after.exists);
        EXPECT_EQ(last.directory, row.after.directory);
        EXPECT_EQ(last.entries, row.after.entries);
        if (row.after.directory) {
            EXPECT_EQ(last.mode, row.after.mode);
        }
        if (row.sameInode) {
            EXPECT_EQ(last.inode, first.inode) << "made anew";
        }
        EXPECT_EQ(look(outside).entries, " keep") << "went past a link";
    }
}

}  // namespace
