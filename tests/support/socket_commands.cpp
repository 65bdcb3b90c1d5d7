// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
#include "socket_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

namespace e2e {

using fixtures::alice;

RunResult show(const std::string& name, RunOptions options) {
    options.timeout = std::chrono::seconds(20);
    return runTool({"show", name}, options);
}

void resetSocketDirectory() {
    const std::string dir = fixtures::socketDir;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);  // a file or link there goes itself
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0) << std::strerror(errno);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0) << std::strerror(errno);
}

std::string setRequest(const std::string& gatewayHex, const std::string& endpoint, const std::string& network) {
    return "set=1\nprivate_key=" + alice.privateWire + "\nreplace_peers=true\npublic_key=" + gatewayHex +
           "\nendpoint=" + endpoint +
           "\npersistent_keepalive_interval=25\nreplace_allowed_ips=true\nallowed_ip=" + network + "\n\n";
}

void expectNoPrivateKey(const RunResult& result) {
    std::string upperHex = alice.privateWire;
    for (char& c : upperHex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& secret : {alice.privateText.substr(0, 43), alice.privateWire, upperHex}) {
        EXPECT_EQ(result.out.find(secret), std::string::npos) << result;
        EXPECT_EQ(result.err.find(secret), std::string::npos) << result;
    }
}

Exchange exchangeWith(const std::vector<std::string>& args, FakeDaemon::Script script) {
    FakeDaemon daemon(wg0Socket, script);
    Exchange exchange{runTool(args), ""};
    if (script.ending != FakeDaemon::Ending::Close) {
        EXPECT_TRUE(daemon.waitForClientClose()) << "the connection did not end";
    }
    exchange.received = daemon.received();
    return exchange;
}

Exchange acceptedExchange(const std::vector<std::string>& args) {
    return exchangeWith(args, {.chunks = {accepted}, .ending = FakeDaemon::Ending::HalfClose});
}

}  // namespace e2e
