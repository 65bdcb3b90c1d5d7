// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "linux/test_namespace.hpp"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "fd.hpp"
#include "process.hpp"

namespace e2e {
namespace {

const std::string localhostLines = "127.0.0.1 localhost\n::1 localhost\n";
const std::string resolvConf = "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n";

std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

bool writeFile(const std::string& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    // Flushing first makes a failed write show in the result instead of being lost in the
    // destructor.
    return static_cast<bool>(file.flush());
}

std::string bringUpLoopback() {
    Fd sock(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!sock) return failure("socket");
    // Zeroed, so that the name stays terminated after a copy of at most IFNAMSIZ - 1 characters.
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The current flags are read first, so that setting IFF_UP leaves the others as they were.
    if (::ioctl(sock.get(), SIOCGIFFLAGS, &request) != 0) return failure("SIOCGIFFLAGS lo");
    request.ifr_flags |= IFF_UP;
    if (::ioctl(sock.get(), SIOCSIFFLAGS, &request) != 0) return failure("SIOCSIFFLAGS lo");
    return "";
}

std::string bindOver(const std::string& source, const char* target) {
    if (::mount(source.c_str(), target, nullptr, MS_BIND, nullptr) != 0) {
        return failure(std::string("bind-mount over ") + target);
    }
    return "";
}

std::string enter() {
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) return failure("unshare(CLONE_NEWNS | CLONE_NEWNET)");
    // Nothing mounted from here on may reach the machine's own namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failure("make / private");
    if (::mount("tmpfs", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0) return failure("tmpfs on /run");
    for (const char* dir : {"/run/wireguard", scratchDir}) {
        // mkdir's mode is reduced by the umask; chmod then sets exactly 0755.
        if (::mkdir(dir, 0755) != 0 || ::chmod(dir, 0755) != 0) return failure(std::string("mkdir ") + dir);
    }
    // In a new network namespace the loopback interface starts out down.
    if (auto error = bringUpLoopback(); !error.empty()) return error;

    const std::string hosts = std::string(scratchDir) + "/hosts";
    const std::string resolv = std::string(scratchDir) + "/resolv.conf";
    if (!writeFile(hosts, localhostLines) || !writeFile(resolv, resolvConf)) return failure("write " + hosts);
    if (auto error = bindOver(hosts, "/etc/hosts"); !error.empty()) return error;
    return bindOver(resolv, "/etc/resolv.conf");
}

}  // namespace

std::string enterTestNamespace() {
    // A static local runs enter() once, so a second call does not stack another namespace on the
    // first, and a failure is returned again without a retry.
    static const std::string outcome = enter();
    return outcome;
}

void setHosts(const std::string& lines) {
    // The file is rewritten, not replaced: the bind mount holds its inode.
    const std::string path = std::string(scratchDir) + "/hosts";
    if (!writeFile(path, localhostLines + lines)) ADD_FAILURE() << "cannot write " << path;
}

void enterTestNamespaceOrSkip() {
    if (::geteuid() != 0) {
        skipOrFail("needs root for a private mount and network namespace");
        return;
    }
    const std::string error = enterTestNamespace();
    ASSERT_EQ(error, "") << "cannot enter the test namespace";
}

void NamespaceTest::SetUp() { enterTestNamespaceOrSkip(); }

void RealDaemonTest::SetUp() {
    NamespaceTest::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so it has to be
    // checked for here.
    if (IsSkipped() || HasFatalFailure()) return;
    if (findExecutable("wireguard-go").empty()) skipOrFail("wireguard-go is not installed");
}

}  // namespace e2e
