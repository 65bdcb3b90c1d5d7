// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// What the tests of show and set share: their runs of the tool against the
// sockets of /var/run/wireguard, and the requests they expect. Use them from
// a SocketDirectoryTest (socket_directory.hpp).
#pragma once

#include <string>
#include <vector>

#include "daemons.hpp"
#include "files.hpp"
#include "fixtures.hpp"
#include "process.hpp"
#include "socket_directory.hpp"

namespace e2e {

inline const std::string notFound = "file does not exist";
inline const std::string getRequest = "get=1\n\n";
inline const std::string accepted = "errno=0\n\n";
inline const std::string wg0Socket = std::string(fixtures::socketDir) + "/wg0.sock";

// Runs show, bounded by a timeout that only a tool that hangs reaches.
RunResult show(const std::string& name, RunOptions options = {});

// Puts the socket directory back as the fixture made it: empty, mode 0755.
void resetSocketDirectory();

// The set request of Alice's private key and one gateway.
std::string setRequest(const std::string& gatewayHex, const std::string& endpoint, const std::string& network);

// Neither stream shows Alice's private key, in text or wire form.
void expectNoPrivateKey(const RunResult& result);

// Runs the tool against a scripted daemon on wg0; `received` is everything
// the tool sent over the connection (all of it unless the script closes).
struct Exchange {
    RunResult result;
    std::string received;
};
Exchange exchangeWith(const std::vector<std::string>& args, FakeDaemon::Script script);
// The same with a daemon that accepts the request.
Exchange acceptedExchange(const std::vector<std::string>& args);

class SetCommandTest : public SocketDirectoryTest {
protected:
    std::string aliceKeyFile() { return dir.write("alice.key", fixtures::alice.privateText + "\n"); }
    TempDir dir;
};

}  // namespace e2e
