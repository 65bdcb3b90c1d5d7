/* SPDX-FileCopyrightText: 2026-2027 The divuroz authors */
/* SPDX-License-Identifier: MIT */
/* The limit program of `divuroz pubkey`: reads a key line (44 characters of
 * base64 and a line feed) from standard input with one read, computes the
 * public key with one crypto_scalarmult_curve25519_base of libsodium (the
 * static archive, as the tool links it; sodium_init is not called, as the
 * tool does not) and writes its 45-byte key line with one write. It checks
 * no more than it needs to: exit status 1 on a line it cannot decode or a
 * failed write. */
#include <sodium.h>
#include <unistd.h>

static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/* The value of a base64 character, or -1. */
static int value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

int main(void) {
    char line[64];
    unsigned char private_key[32], public_key[32];
    if (read(STDIN_FILENO, line, sizeof line) < 44 || line[43] != '=') return 1;

    /* 43 characters of 6 bits: 258 bits, the 32 bytes and 2 zero bits. */
    unsigned long bits = 0;
    int held = 0, out = 0;
    for (int i = 0; i < 43; ++i) {
        int v = value(line[i]);
        if (v < 0) return 1;
        bits = bits << 6 | (unsigned long)v;
        held += 6;
        if (held >= 8) {
            held -= 8;
            private_key[out++] = (unsigned char)(bits >> held);
        }
    }
    if (crypto_scalarmult_curve25519_base(public_key, private_key) != 0) return 1;

    char text[45];
    for (int i = 0, at = 0; i < 32; i += 3) {
        unsigned long group = (unsigned long)public_key[i] << 16;
        if (i + 1 < 32) group |= (unsigned long)public_key[i + 1] << 8;
        if (i + 2 < 32) group |= public_key[i + 2];
        text[at++] = alphabet[group >> 18 & 63];
        text[at++] = alphabet[group >> 12 & 63];
        text[at++] = i + 1 < 32 ? alphabet[group >> 6 & 63] : '=';
        text[at++] = i + 2 < 32 ? alphabet[group & 63] : '=';
    }
    text[44] = '\n';
    return write(STDOUT_FILENO, text, sizeof text) == (ssize_t)sizeof text ? 0 : 1;
}
