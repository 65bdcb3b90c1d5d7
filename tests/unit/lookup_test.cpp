// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// The socket lookup's naming of interfaces.
#include <gtest/gtest.h>

#include <string_view>

#include "client/lookup.hpp"

using namespace divuroz;

// Only the last dot and what follows it are cut, so "a.b.sock" gives "a.b". A name without a dot
// stays whole, and ".sock" leaves an empty name rather than an error.
TEST(SocketInterfaceName, StripsTheLastExtension) {
    struct Case {
        std::string_view path, name;
    } cases[] = {
        {"/var/run/wireguard/wg0.sock", "wg0"},
        {"/var/run/wireguard/a.b.sock", "a.b"},
        {"/var/run/wireguard/wg0", "wg0"},
        {"/var/run/wireguard/wg0.", "wg0"},
        {"/var/run/wireguard/.sock", ""},
        {"/var/run/wireguard/wg0.sock.old", "wg0.sock"},
        {"wg1.sock", "wg1"},
    };
    for (const auto& c : cases) EXPECT_EQ(socketInterfaceName(c.path), c.name) << c.path;
}
