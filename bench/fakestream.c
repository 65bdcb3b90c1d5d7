/* SPDX-FileCopyrightText: 2026-2027 The divuroz authors */
/* SPDX-License-Identifier: MIT */
/* fakestream PATH SIZE
 *
 * A stand-in daemon for measuring `divuroz show` on very large replies. It
 * listens on the UNIX stream socket PATH and, for each connection in turn,
 * reads the request up to its empty line, streams one pre-built valid get
 * reply of at least SIZE bytes, and closes the connection. It serves until it
 * is killed. SIZE is a byte count with an optional suffix K, M or G (powers of
 * 1024).
 *
 * The reply is an interface section (private key, listening port) followed by
 * as many peers as it takes to reach SIZE, each with a key, an endpoint, two
 * allowed networks, a keepalive, counters, a handshake time and a protocol
 * version, and ends with "errno=0" and an empty line. Every address is in a
 * documentation range. It is built once, in memory, and sent with large
 * writes. The socket is bound under a temporary name and renamed into place
 * once it listens, so that its appearance means it accepts connections. */
#define _GNU_SOURCE /* accept4 */
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "io.h"

static uint64_t splitmix(uint64_t *state) {
    uint64_t z = (*state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

/* 64 lower-case hexadecimal digits derived from a counter: distinct keys. */
static int keyHex(char *out, uint64_t counter) {
    uint64_t state = counter * 4 + 1;
    int n = 0;
    for (int word = 0; word < 4; ++word) n += sprintf(out + n, "%016llx", (unsigned long long)splitmix(&state));
    return n;
}

static size_t parseSize(const char *text) {
    char *end;
    errno = 0;
    unsigned long long value = strtoull(text, &end, 10);
    if (errno != 0 || end == text) return 0;
    switch (*end) {
        case 'G': value <<= 10; /* fall through */
        case 'M': value <<= 10; /* fall through */
        case 'K':
            value <<= 10;
            ++end;
            break;
        default: break;
    }
    return *end == '\0' ? (size_t)value : 0;
}

static char *buildReply(size_t target, size_t *size, size_t *peers) {
    static const char trailer[] = "errno=0\n\n";
    size_t capacity = target + 4096;
    char *reply = malloc(capacity);
    if (reply == NULL) return NULL;
    size_t n = 0;
    n += (size_t)sprintf(reply + n, "private_key=");
    n += (size_t)keyHex(reply + n, UINT64_MAX);
    n += (size_t)sprintf(reply + n, "\nlisten_port=51820\n");
    size_t count = 0;
    while (n + sizeof trailer - 1 < target) {
        uint64_t i = count++;
        unsigned host = (unsigned)(i % 254) + 1;
        n += (size_t)sprintf(reply + n, "public_key=");
        n += (size_t)keyHex(reply + n, i);
        n += (size_t)sprintf(reply + n,
                             "\nendpoint=198.51.100.%u:%u\n"
                             "allowed_ip=203.0.113.%u/32\n"
                             "allowed_ip=2001:db8::%x:%x/128\n"
                             "persistent_keepalive_interval=25\n"
                             "tx_bytes=%llu\n"
                             "rx_bytes=%llu\n"
                             "last_handshake_time_sec=0\n"
                             "last_handshake_time_nsec=0\n"
                             "protocol_version=1\n",
                             host, 51820u + (unsigned)(i % 1000), host, (unsigned)((i >> 16) & 0xffff) + 1,
                             (unsigned)(i & 0xffff), (unsigned long long)(i * 1480 + 148),
                             (unsigned long long)(i * 92 + 32));
        if (n + 1024 > capacity) { /* never reached for targets of a few KB and up */
            capacity *= 2;
            char *bigger = realloc(reply, capacity);
            if (bigger == NULL) return NULL;
            reply = bigger;
        }
    }
    memcpy(reply + n, trailer, sizeof trailer - 1);
    *size = n + sizeof trailer - 1;
    *peers = count;
    return reply;
}

/* Reads the request up to its empty line (or the end of the stream). */
static void readRequest(int fd) {
    char buffer[4096];
    char last = '\n', beforeLast = 0;
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t k = 0; k < n; ++k) {
            beforeLast = last;
            last = buffer[k];
            if (last == '\n' && beforeLast == '\n') return;
        }
    }
}

static void sendReply(int fd, const char *data, size_t size) {
    while (size > 0) {
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return; /* the client has gone */
        }
        data += n;
        size -= (size_t)n;
    }
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fputs("usage: fakestream PATH SIZE\n", stderr);
        return 2;
    }
    const char *path = argv[1];
    size_t target = parseSize(argv[2]);
    if (target == 0) {
        fprintf(stderr, "fakestream: bad size %s\n", argv[2]);
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);

    size_t size, peers;
    char *reply = buildReply(target, &size, &peers);
    if (reply == NULL) {
        fputs("fakestream: out of memory\n", stderr);
        return 1;
    }

    int listener = listenAt(path, 64, "fakestream");
    if (listener < 0) return 1;
    fprintf(stderr, "fakestream: %s serves %zu bytes (%zu peers)\n", path, size, peers);

    for (;;) {
        int fd = accept4(listener, NULL, NULL, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            perror("accept");
            return 1;
        }
        int bufferSize = 4 << 20;
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
        readRequest(fd);
        sendReply(fd, reply, size);
        close(fd);
    }
}
