// X25519 keys: the value type, its text form (base64, what users see) and its
// wire form (hexadecimal, what the configuration protocol carries), making a
// private key, deriving a public key, and reading a private key from a stream.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "error.hpp"

namespace divuroz {

// 32 octets in RFC 7748 order. Every copy wipes its bytes when it goes away,
// since the same type holds private keys.
struct Key25519 {
    std::array<std::uint8_t, 32> bytes{};

    Key25519() = default;
    Key25519(const Key25519&) = default;
    Key25519& operator=(const Key25519&) = default;
    ~Key25519();

    bool isZero() const;
    friend bool operator==(const Key25519&, const Key25519&) = default;
};

inline constexpr std::size_t keyTextSize = 44;  // 43 alphabet characters and "="
inline constexpr std::size_t keyWireSize = 64;

using KeyText = std::array<char, keyTextSize>;
using KeyWire = std::array<char, keyWireSize>;

// Text form: standard base64 of the 32 bytes, one "=" at the end.
void encodeKeyText(const Key25519& key, char out[keyTextSize]);

// Carriage returns and line feeds are skipped anywhere; what remains must be
// exactly 43 base64 alphabet characters and one "=". The two low bits of the
// last character carry no key bits and are ignored.
Result<Key25519> decodeKeyText(std::string_view text);

// Wire form: 64 lower-case hexadecimal digits, byte 0 first.
void encodeKeyWire(const Key25519& key, char out[keyWireSize]);

// Reads 64 hexadecimal digits in either case.
Result<Key25519> decodeKeyWire(std::string_view text);

// A fresh clamped private key. Fails (fatally) only if the random source does.
Result<Key25519> randomPrivateKey();

// X25519 of the private key with the base point.
Key25519 derivePublicKey(const Key25519& privateKey);

// A readable byte stream that readPrivateKey neither opens nor closes.
struct InputStream {
    int fd;
    std::string_view name;  // used in read failures: "read NAME: reason"
};

// Reads at most 65 bytes (never asking for more), trims white space, decodes
// the text form and refuses the all-zero key. Content problems all give
// "invalid private key"; a read failure is passed up unchanged.
Result<Key25519> readPrivateKey(InputStream stream);

// Trims ASCII white space and, inside valid UTF-8, the other characters with
// the Unicode White_Space property from both ends.
std::string_view trimSpace(std::string_view text);

// The key commands: each writes one 45-byte line to standard output.
Result<> genkey();
Result<> pubkey();

}  // namespace divuroz
