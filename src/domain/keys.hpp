// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// X25519 keys: the value type, its text form (base64, what users see) and its
// wire form (hexadecimal, what the configuration protocol carries), making a
// private key, deriving a public key, and reading a private key from a stream.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "error.hpp"
#include "platform/byte_source.hpp"
#include "platform/secret.hpp"

namespace divuroz {

inline constexpr std::size_t keySize = 32;
inline constexpr std::size_t keyTextSize = 44;  // 43 alphabet characters and "="
inline constexpr std::size_t keyWireSize = 64;

// 32 octets in RFC 7748 order: a private key, a public key or the gateway's
// key. The same type holds private keys, so it wipes itself and is moved,
// not copied.
using Key25519 = Secret<keySize>;
using KeyText = Secret<keyTextSize>;
using KeyWire = Secret<keyWireSize>;

// Text form: standard base64 of the 32 bytes, one "=" at the end.
KeyText encodeKeyText(const Key25519& key);

// Carriage returns and line feeds are skipped anywhere; what remains must be
// exactly 43 base64 alphabet characters and one "=". The two low bits of the
// last character carry no key bits and are ignored. Nothing for any other
// text: each caller reports that with a failure of its own.
std::optional<Key25519> decodeKeyText(std::string_view text);

// Wire form: 64 lower-case hexadecimal digits, byte 0 first.
KeyWire encodeKeyWire(const Key25519& key);

// Reads 64 hexadecimal digits in either case. Failures name the first byte
// that is no digit (pairs from the left), an odd count, or the decoded length.
Result<Key25519> decodeKeyWire(std::string_view text);

// A fresh clamped private key. A failure of the random source ends the
// process there (fillRandom).
Key25519 randomPrivateKey();

// X25519 of the private key with the base point.
Key25519 derivePublicKey(const Key25519& privateKey);

// Reads at most 65 bytes from a source that it neither opens nor closes
// (never asking for more), trims white space, decodes the text form and
// refuses the all-zero key. Content problems all give "invalid private key";
// a read failure is passed up unchanged.
Result<Key25519> readPrivateKey(ByteSource& source);

}  // namespace divuroz
