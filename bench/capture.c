/* SPDX-FileCopyrightText: 2026-2027 The divuroz authors */
/* SPDX-License-Identifier: MIT */
/* capture PATH FILE
 *
 * A stand-in daemon that records one request: it listens on the UNIX stream
 * socket PATH, accepts one connection, reads the request up to and including
 * its empty line (or to the end of the stream), saves those bytes to FILE
 * (created with mode 0600: a set request holds a private key), answers
 * "errno=0\n\n", closes the connection, removes PATH and exits. bench/set.sh
 * captures the request of `divuroz set` and that of the raw writer with it
 * and compares the two byte for byte. As with fakestream, the socket is bound
 * under a temporary name and renamed into place once it listens.
 *
 * Exits 0 when a request was saved and answered, 1 on any failure. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "io.h"

/* Larger than any set request that bench/set.sh sends (about 300 bytes). */
static char request[1 << 16];

int main(int argc, char **argv) {
    if (argc != 3) {
        fputs("usage: capture PATH FILE\n", stderr);
        return 2;
    }
    const char *path = argv[1];
    signal(SIGPIPE, SIG_IGN);

    int listener = listenAt(path, 1, "capture");
    if (listener < 0) return 1;

    int fd;
    do {
        fd = accept4(listener, NULL, NULL, SOCK_CLOEXEC);
    } while (fd < 0 && (errno == EINTR || errno == ECONNABORTED));
    if (fd < 0) return perror("accept"), 1;
    close(listener);
    unlink(path);

    /* Byte by byte up to the empty line: nothing after it is taken. The start
     * counts as the start of a line, so a request that is one empty line ends
     * at once. */
    size_t size = 0;
    char last = '\n', beforeLast = 0;
    while (size < sizeof request) {
        ssize_t n = read(fd, request + size, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return perror("read"), 1;
        if (n == 0) break;
        beforeLast = last;
        last = request[size++];
        if (last == '\n' && beforeLast == '\n') break;
    }
    if (size == sizeof request) {
        fputs("capture: request too long\n", stderr);
        return 1;
    }

    int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) return perror(argv[2]), 1;
    if (writeAll(out, request, size, 0) < 0 || close(out) < 0) return perror(argv[2]), 1;
    static const char answer[] = "errno=0\n\n";
    if (send(fd, answer, sizeof answer - 1, MSG_NOSIGNAL) != (ssize_t)(sizeof answer - 1)) return perror("send"), 1;
    close(fd);
    return 0;
}
