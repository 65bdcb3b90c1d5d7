// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Where the tests of show and set find /var/run/wireguard, the one place
// where that differs between systems.
//
// On Linux a SocketDirectoryTest runs in the private namespaces of
// linux/test_namespace.hpp, with an empty /var/run/wireguard of its own. On
// macOS there are no such namespaces: the tests use the machine's own
// directory, and so run only on a disposable machine, under CI=true and as
// root (a hosted CI runner with sudo); anywhere else they skip. There they
// claim the directory (DirectoryClaim): they refuse to start when it holds
// anything, and remove all they made. CTest runs them one at a time there.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <optional>
#include <string>

namespace e2e {

// A directory taken for the span of a test: missing (it is then made, mode
// 0755) or empty. On destruction everything in it is removed, links without
// following them, and the directory is put back as it was found: removed if
// it was missing, else there with its mode. A claim that was refused
// changes nothing.
class DirectoryClaim {
public:
    explicit DirectoryClaim(std::string path);
    ~DirectoryClaim();
    DirectoryClaim(const DirectoryClaim&) = delete;
    DirectoryClaim& operator=(const DirectoryClaim&) = delete;

    // "" when claimed, else why not (what the directory holds, or what failed).
    const std::string& refusal() const { return refusal_; }

private:
    std::string path_;
    std::string refusal_;
    bool existed_ = false;
    mode_t mode_ = 0755;
    uid_t owner_ = 0;
    gid_t group_ = 0;
};

// Whether a file name may hold any bytes but "/" and NUL: macOS's file
// system, APFS, takes only UTF-8.
bool namesMayBeAnyBytes();

// The fixture of the tests that put sockets into /var/run/wireguard.
class SocketDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    std::optional<DirectoryClaim> claim_;
};

}  // namespace e2e
