// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Plain values that tests of every kind share: known keys, the tool's fixed
// texts, and the command lines built from them. Constants and string
// building only, so that any test may include it without the harness.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fixtures {

// An X25519 key pair in the tool's text form (base64, 44 characters) and in
// the protocol's wire form (64 lower-case hexadecimal digits).
struct TestKeyPair {
    std::string privateText;
    std::string privateWire;
    std::string publicText;
    std::string publicWire;
};

// The bytes that pairs of hexadecimal digits stand for: a wire form's raw key.
inline std::string bytesOfHex(std::string_view hex) {
    auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(value(hex[i]) << 4 | value(hex[i + 1]));
    }
    return bytes;
}

// The key pairs of RFC 7748, section 6.1.
inline const TestKeyPair alice{
    "dwdtCnMYpX08FsFyUbJmRd9ML4frwJkqsXf7pR25LCo=",
    "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a",
    "hSDwCYkwp1R0i33ctD73Wg2/Og0mOBr066SpjqqbTmo=",
    "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a",
};
inline const TestKeyPair bob{
    "XasIfmJKikt54X+Lg4AO5m87sSkmGLb9HC+LJ/+I4Os=",
    "5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb",
    "3p7bfXt9wbTTW2HC7OQ1Nz+DQ8hbeGdNrfx+FG+IK08=",
    "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f",
};
// The secret that the two pairs share, in wire form.
inline const std::string sharedSecretWire = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";

// The all-zero key in text form: well-formed, but no private key.
inline const std::string zeroKeyText = std::string(43, 'A') + "=";

// Where the tool looks for configuration sockets.
inline constexpr const char* socketDir = "/var/run/wireguard";

// Every error line of the tool starts with this.
inline const std::string errorPrefix = "Divuroz ErirEdadu: ";

// The whole error line of `message`, line feed included.
inline std::string errorLine(std::string_view message) { return errorPrefix + std::string(message) + "\n"; }

// The values of the set form; a test changes the ones it needs.
struct SetForm {
    std::string interface = "wg0";
    std::string keyPath;
    std::string gateway = bob.publicText;
    std::string endpoint = "192.0.2.1:700";
    std::string network = "10.1.2.3/24";
};

// The twelve arguments of the set command.
inline std::vector<std::string> setArgs(const SetForm& form) {
    return {"set",         form.interface, "private-key", form.keyPath,           "peer", form.gateway, "endpoint",
            form.endpoint, "allowed-ips",  form.network,  "persistent-keepalive", "25"};
}

struct GrammarCase {
    std::string name;
    std::vector<std::string> args;
};

// Argument lists that match no command form. Set forms name `keyPath`.
inline std::vector<GrammarCase> unsupportedForms(const std::string& keyPath) {
    const std::vector<std::string> set = setArgs({.keyPath = keyPath});
    // `set` with the argument at `position` (from 1) replaced.
    auto with = [](std::vector<std::string> args, std::size_t position, const std::string& text) {
        args.at(position - 1) = text;
        return args;
    };
    std::vector<std::string> eleven = set;
    eleven.pop_back();
    std::vector<std::string> thirteen = set;
    thirteen.push_back("25");
    return {
        {"no arguments", {}},
        {"empty argument", {""}},
        {"genkey with an argument", {"genkey", "x"}},
        {"pubkey with an argument", {"pubkey", "x"}},
        {"capitals", {"GENKEY"}},
        {"capital first letter", {"Genkey"}},
        {"shortened", {"genke"}},
        {"trailing space", {"genkey "}},
        {"--help", {"--help"}},
        {"-h", {"-h"}},
        {"help", {"help"}},
        {"version", {"version"}},
        {"--version", {"--version"}},
        {"show alone", {"show"}},
        {"show with two arguments", {"show", "a", "b"}},
        {"set with 11 arguments", eleven},
        {"set with 13 arguments", thirteen},
        {"SET in capitals", with(set, 1, "SET")},
        {"private_key misspelled", with(set, 3, "private_key")},
        {"Peer in another case", with(set, 5, "Peer")},
        {"peer and private-key swapped", with(with(set, 3, "peer"), 5, "private-key")},
        {"endpoint shortened", with(set, 7, "endpoin")},
        {"allowed-ips with a trailing space", with(set, 9, "allowed-ips ")},
        {"persistent-keepalive misspelled", with(set, 11, "persistent_keepalive")},
        {"keepalive 26", with(set, 12, "26")},
        {"keepalive 025", with(set, 12, "025")},
        {"keepalive with a space", with(set, 12, "25 ")},
        {"keepalive with a unit", with(set, 12, "25s")},
        {"keepalive empty", with(set, 12, "")},
    };
}

}  // namespace fixtures
