#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

Run from anywhere; it replaces the seeds it knows and leaves other files (for
instance kept crash reproducers) alone. Invented addresses are documentation
addresses (192.0.2.0/24, 198.51.100.0/24, 203.0.113.0/24, 2001:db8::/32).
"""
import base64
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# RFC 7748, section 6.1: Alice's and Bob's private keys.
ALICE = bytes.fromhex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a")
BOB = bytes.fromhex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb")
ZERO = bytes(32)
ONES = bytes([0xFF]) * 32


def text(key):
    return base64.b64encode(key)


def write(target, name, data):
    directory = os.path.join(HERE, "corpus", target)
    os.makedirs(directory, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


def key_text():
    t = "fuzz_key_text"
    a = text(ALICE)
    write(t, "alice", a)
    write(t, "alice-lf", a + b"\n")
    write(t, "alice-crlf", a + b"\r\n")
    write(t, "bob-split-lines", text(BOB)[:20] + b"\n" + text(BOB)[20:] + b"\r\n")
    write(t, "ones", text(ONES))
    write(t, "zero-key", text(ZERO) + b"\n")
    write(t, "spaces-around", b" \t\v\f" + a + b" \n")
    write(t, "nbsp-ideographic", "\u00a0".encode() + a + "\u3000\u2028".encode())
    write(t, "unicode-spaces", "\u1680\u2000\u200a\u205f".encode() + a + "\u0085\u202f\u2029".encode())
    write(t, "bom-before", "\ufeff".encode() + a)
    write(t, "invalid-utf8-around", b"\xe3\x80" + a + b"\x80\x80")
    write(t, "twenty-one-spaces", b" " * 21 + a)
    write(t, "twenty-two-spaces", b" " * 22 + a)
    write(t, "tail-beyond-65", a + b"\n" + b" " * 20 + b"garbage after the limit")
    write(t, "no-padding", a[:43])
    write(t, "two-paddings", a + b"=")
    write(t, "urlsafe", a.replace(b"+", b"-").replace(b"/", b"_") if b"+" in a or b"/" in a else b"-" + a[1:])
    write(t, "free-bits-set", a[:42] + bytes([a[42] + 3]) + b"=")
    write(t, "space-inside", a[:10] + b" " + a[10:])
    write(t, "wire-form", ALICE.hex())
    write(t, "thirty-three-bytes", base64.b64encode(ALICE + b"\x01"))
    write(t, "thirty-one-bytes", base64.b64encode(ALICE[:31]))
    write(t, "empty", b"")
    write(t, "whitespace-only", b" \r\n\t ")


def key_wire():
    t = "fuzz_key_wire"
    write(t, "alice", ALICE.hex())
    write(t, "bob-upper", BOB.hex().upper())
    write(t, "mixed-case", ALICE.hex()[:32] + ALICE.hex()[32:].upper())
    write(t, "zero", ZERO.hex())
    write(t, "ones", ONES.hex())
    write(t, "odd-63", ALICE.hex()[:63])
    write(t, "odd-65", ALICE.hex() + "a")
    write(t, "short-62", ALICE.hex()[:62])
    write(t, "long-66", ALICE.hex() + "ab")
    write(t, "bad-low-nibble", "0g" + ALICE.hex()[2:])
    write(t, "bad-last-odd", ALICE.hex()[:63] + "z")
    write(t, "high-byte", b"\xc3\xa9" + ALICE.hex()[2:].encode())
    write(t, "text-form", text(ALICE))
    write(t, "empty", b"")


def reply(data, pieces=(), fail=False, filler=None):
    """Header for fuzz_get_reply: flags, piece count, pieces, filler."""
    flags = 1 if fail else 0
    extra = b""
    if filler is not None:
        length, byte, position = filler
        flags |= 2
        if length >= 65536:
            flags |= 4
            length -= 65536
        extra = struct.pack(">HBH", length, byte, position)
    if isinstance(data, str):
        data = data.encode()
    return bytes([flags, len(pieces)]) + bytes(pieces) + extra + data


def get_reply():
    t = "fuzz_get_reply"
    full = (
        "private_key=" + ALICE.hex() + "\n"
        "listen_port=51820\n"
        "fwmark=0\n"
        "public_key=" + BOB.hex() + "\n"
        "preshared_key=" + ZERO.hex() + "\n"
        "protocol_version=1\n"
        "endpoint=192.0.2.1:51820\n"
        "last_handshake_time_sec=1700000000\n"
        "last_handshake_time_nsec=123456789\n"
        "tx_bytes=9223372036854775807\n"
        "rx_bytes=0\n"
        "persistent_keepalive_interval=25\n"
        "allowed_ip=10.0.0.0/8\n"
        "allowed_ip=2001:db8::/32\n"
        "public_key=" + ONES.hex().upper() + "\n"
        "endpoint=[2001:db8::1]:51820\n"
        "allowed_ip=::ffff:198.51.100.0/120\n"
        "allowed_ip=0.0.0.0/0\n"
        "errno=0\n"
        "\n"
    )
    write(t, "full-reply", reply(full))
    write(t, "full-reply-pieces", reply(full, pieces=(1, 7, 3, 0, 64)))
    write(t, "full-reply-crlf", reply(full.replace("\n", "\r\n"), pieces=(5,)))
    write(t, "full-reply-read-failure", reply(full.rstrip("\n") + "\n", pieces=(13,), fail=True))
    write(t, "empty", reply(""))
    write(t, "empty-line", reply("\n"))
    write(t, "errno-only", reply("errno=0"))
    write(t, "errno-5", reply("errno=5\n\n"))
    write(t, "errno-minus-1", reply("errno=-1\n\n"))
    write(t, "errno-plus-zero", reply("errno=+0\nerrno=00\nerrno=-0\n\n"))
    write(t, "errno-spaces", reply("errno = 5\n\n"))
    write(t, "errno-two-cr", reply("errno=0\r\r\n\n"))
    write(t, "errno-letter", reply("errno=x\n\n"))
    write(t, "lone-equals", reply("=\n\n"))
    write(t, "no-equals", reply("errno=0\nlisten_port\n\n"))
    write(t, "two-equals", reply("errno=0\nfwmark=1=2\n\n"))
    write(t, "secret-malformed", reply("private_key=" + ALICE.hex() + "=\n\n"))
    write(t, "integer-then-errno", reply("listen_port=abc\nerrno=5\n\n"))
    write(t, "errno-then-malformed", reply("errno=5\nbroken\n\n"))
    write(t, "interface-endpoint-ignored", reply("endpoint=[::1]:x\nprivate_key=" + ALICE.hex() + "\n\n"))
    write(t, "peer-private-key-ignored", reply("public_key=" + BOB.hex() + "\nprivate_key=zz\n\n"))
    write(t, "peer-endpoints", reply(
        "public_key=" + BOB.hex() + "\nendpoint=\nendpoint=:0\nendpoint=[fe80::1%1]:1\n"
        "endpoint=[::ffff:192.0.2.1]:7\nendpoint=192.0.2.1:70000\n\n"))
    write(t, "peer-endpoint-bad", reply("public_key=" + BOB.hex() + "\nendpoint=2001:db8::1:700\n\n"))
    # Names and services that the fuzzer's offline resolver knows, and some
    # that it does not.
    write(t, "peer-endpoint-names", reply(
        "public_key=" + BOB.hex() + "\nendpoint=gateway.test:51820\nendpoint=[v6only.test]:wireguard\n"
        "endpoint=v6first.test:domain\nendpoint=[v4only.test]:7\n\n"))
    write(t, "peer-endpoint-unknown-name", reply("public_key=" + BOB.hex() + "\nendpoint=elsewhere.test:7\n\n"))
    write(t, "peer-endpoint-unknown-service", reply("public_key=" + BOB.hex() + "\nendpoint=gateway.test:nope\n\n"))
    write(t, "key-lengths", reply("private_key=" + ALICE.hex()[:63] + "\n"
                                  "private_key=" + ALICE.hex()[:62] + "\nprivate_key=\n\n"))
    write(t, "allowed-ip-bad", reply("public_key=" + BOB.hex() + "\nallowed_ip=10.0.0.0/33\nallowed_ip=10.0.0.1\n\n"))
    write(t, "integer-limits", reply("public_key=" + BOB.hex() + "\ntx_bytes=9223372036854775808\n"
                                     "rx_bytes=-9223372036854775808\n\n"))
    # Lines whose "=" is followed by 64 hex digits and a line feed, which are
    # taken whole when the "=" comes within the first 16 bytes.
    write(t, "key-line-shapes", reply(
        "=" + BOB.hex() + "\n" + "k" * 15 + "=" + BOB.hex() + "\n" + "k" * 16 + "=" + BOB.hex() + "\n"
        "listen_port=" + "1" * 64 + "\npublic_key=" + BOB.hex() + "\r\nendpoint=" + BOB.hex() + "\n"
        "preshared_key=" + ZERO.hex() + "=\n\n", pieces=(40, 33)))
    write(t, "lone-cr-read-failure", reply("\r", fail=True))
    write(t, "errno-lone-cr-read-failure", reply("errno=0\n\r", pieces=(8,), fail=True))
    write(t, "after-empty-line", reply("errno=0\n\ngarbage without equals\n"))
    write(t, "binary-line", reply(b"\x00\xff=\x01\x7f\n\n"))
    # "x=" and a filler up to exactly 65,535 bytes before the line feed, and
    # one byte more.
    write(t, "line-65535", reply("x=\nerrno=0\n\n", filler=(65533, ord("a"), 2)))
    write(t, "line-65536", reply("x=\nerrno=0\n\n", filler=(65534, ord("a"), 2)))
    write(t, "last-line-65535", reply("x=", filler=(65533, ord("0"), 2)))
    write(t, "long-value-pieces", reply("listen_port=\n\n", pieces=(255, 1), filler=(70000, ord("7"), 12)))


def endpoint():
    t = "fuzz_endpoint"
    for name, value in [
        ("ipv4", "192.0.2.1:700"),
        ("ipv6", "[2001:db8::1]:51820"),
        ("ipv6-long", "[fd00:0:0:0:0:0:0:1]:700"),
        ("zone", "[fe80::1%eth0]:1"),
        ("zone-colon", "[fe80::1%a:b]:2"),
        ("empty-host", ":0"),
        ("empty-host-port", ":700"),
        ("empty-port", "192.0.2.1:"),
        ("empty", ""),
        ("mapped", "[::ffff:192.0.2.1]:7"),
        ("mapped-zone", "[::ffff:192.0.2.1%eth0]:7"),
        ("bracketed-ipv4", "[203.0.113.9]:53"),
        ("empty-brackets", "[]:1"),
        ("signed-ports", "198.51.100.1:+80"),
        ("minus-zero", "198.51.100.1:-0"),
        ("minus-port", "198.51.100.1:-1"),
        ("port-range", "192.0.2.1:70000"),
        ("port-max", "192.0.2.1:65535"),
        ("port-zeros", "192.0.2.1:000000000000000065535"),
        ("no-port", "192.0.2.1"),
        ("too-many-colons", "2001:db8::1:700"),
        ("missing-bracket", "[2001:db8::1:700"),
        ("stray-open", "192.0.2.1[:1"),
        ("stray-close", "192.0.2.1]:1"),
        ("after-bracket", "[::1]x:1"),
        ("colons-after-bracket", "[::1]::1"),
        ("embedded-nul", b"192.0.2.1\x00:1"),
    ]:
        write(t, name, value)


def network():
    t = "fuzz_network"
    for name, value in [
        ("host-bits", "10.1.2.3/24"),
        ("mapped", "::ffff:10.0.0.0/104"),
        ("mapped-96", "::ffff:0:0/96"),
        ("mapped-95", "::ffff:10.0.0.0/95"),
        ("ipv6", "2001:db8::/32"),
        ("ipv6-host-bits", "fd00::1/64"),
        ("default-v4", "0.0.0.0/0"),
        ("default-v6", "::/0"),
        ("leading-zero", "10.0.0.0/08"),
        ("host-v4", "192.0.2.1/32"),
        ("host-v6", "2001:db8::1/128"),
        ("too-long-v4", "192.0.2.0/33"),
        ("too-long-v6", "2001:db8::/129"),
        ("no-length", "10.0.0.1"),
        ("empty-length", "10.0.0.0/"),
        ("zone", "fe80::1%eth0/64"),
        ("name", "example/24"),
        ("dotted-tail", "64:ff9b::192.0.2.33/120"),
        ("sign", "10.0.0.0/+8"),
        ("two-slashes", "10.0.0.0/8/8"),
    ]:
        write(t, name, value)


def quick_checks():
    t = "fuzz_quick_checks"
    for name, value in [
        ("ipv4", "198.51.100.7"),
        ("ipv4-leading-zero", "198.051.100.7"),
        ("ipv4-max", "255.255.255.255"),
        ("ipv4-256", "192.0.2.256"),
        ("ipv6", "2001:db8::1:0"),
        ("ipv6-full", "2001:db8:0:1:2:3:4:5"),
        ("ipv6-upper", "2001:DB8::A"),
        ("ipv6-seven-and-gap", "1:2:3:4:5:6:7::"),
        ("ipv6-all-zero", "::"),
        ("ipv6-five-digits", "2001:db8::10000"),
        ("ipv6-dotted", "::ffff:192.0.2.1"),
        ("endpoint", "198.51.100.7:51820"),
        ("endpoint-v6", "[2001:db8::7]:51820"),
        ("endpoint-zone", "[fe80::1%1]:51820"),
        ("endpoint-port-max", "192.0.2.1:65535"),
        ("endpoint-port-over", "192.0.2.1:65536"),
        ("endpoint-empty-port", "192.0.2.1:"),
        ("network", "203.0.113.1/32"),
        ("network-v6", "2001:db8::1:0/128"),
        ("network-over", "203.0.113.0/33"),
        ("network-leading-zero", "10.0.0.0/08"),
        ("integer", "51820"),
        ("integer-18", "999999999999999999"),
        ("integer-max", "9223372036854775807"),
        ("integer-over", "9223372036854775808"),
        ("integer-min", "-9223372036854775808"),
        ("integer-zeros", "+0000000000000000000000001"),
        ("integer-sign-only", "-"),
        ("key", ALICE.hex()),
        ("key-upper", BOB.hex().upper()),
        ("key-bad", "0g" + ALICE.hex()[2:]),
        ("line", "public_key=" + ALICE.hex() + "\nendpoint=192.0.2.1:1\n=\n"),
        ("empty", ""),
    ]:
        write(t, name, value)


def ipv6_text():
    t = "fuzz_ipv6_text"

    def seed(address, flags=0, prefix=0, port=0, zone=b""):
        return address + bytes([flags, prefix]) + struct.pack(">H", port) + zone

    import ipaddress
    for name, addr, flags, prefix, port, zone in [
        ("all-zero", "::", 0, 0, 0, b""),
        ("loopback", "::1", 0, 128, 1, b""),
        ("doc", "2001:db8::1", 0, 64, 51820, b""),
        ("two-runs-leftmost", "2001:db8:0:0:1:0:0:1", 0, 48, 7, b""),
        ("longer-right-run", "2001:0:0:1:0:0:0:1", 0, 100, 7, b""),
        ("single-zero", "2001:db8:0:1:1:1:1:1", 0, 0, 7, b""),
        ("no-zero", "2001:db8:1:2:3:4:5:6", 0, 127, 65535, b""),
        ("mapped", "::ffff:192.0.2.1", 0, 120, 7, b""),
        ("mapped-zone", "::ffff:192.0.2.1", 1, 96, 7, b"eth0"),
        ("compatible", "::192.0.2.1", 0, 128, 1, b""),
        ("link-local-zone", "fe80::1", 0, 10, 1, b"eth0"),
        ("zone-colon", "fe80::1", 0, 10, 1, b"a:b"),
        ("nat64", "64:ff9b::c000:221", 0, 96, 1, b""),
        ("trailing-run", "2001:db8:1:1:1:1::", 0, 112, 1, b""),
    ]:
        write(t, name, seed(ipaddress.IPv6Address(addr).packed, flags, prefix, port, zone))
    write(t, "short", b"\x20\x01\x0d\xb8")


if __name__ == "__main__":
    key_text()
    key_wire()
    get_reply()
    endpoint()
    quick_checks()
    network()
    ipv6_text()
