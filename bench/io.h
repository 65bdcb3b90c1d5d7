/* SPDX-FileCopyrightText: 2026-2027 The divuroz authors */
/* SPDX-License-Identifier: MIT */
/* What the C helpers share: writing every byte (rawget, capture), and the
 * listening socket of the stand-in daemons (fakestream, capture). */
#ifndef BENCH_IO_H
#define BENCH_IO_H

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

/* Writes every byte, going on after short writes; to a socket with send,
 * which raises no SIGPIPE when the peer has gone. 0, or -1 with errno set. */
static inline int writeAll(int fd, const char *data, size_t size, int isSocket) {
    while (size > 0) {
        ssize_t n = isSocket ? send(fd, data, size, MSG_NOSIGNAL) : write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        data += n;
        size -= (size_t)n;
    }
    return 0;
}

/* A UNIX stream socket listening at PATH, with room for BACKLOG waiting
 * connections. It is bound under PATH.tmp and renamed into place once it
 * listens, so that its appearance means it accepts connections. Returns the
 * socket, or -1 after saying on standard error, in PROGRAM's name, why. */
static inline int listenAt(const char *path, int backlog, const char *program) {
    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    int written = snprintf(address.sun_path, sizeof address.sun_path, "%s.tmp", path);
    if (written < 0 || (size_t)written >= sizeof address.sun_path) {
        fprintf(stderr, "%s: socket path too long\n", program);
        return -1;
    }
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return perror("socket"), -1;
    unlink(address.sun_path);
    if (bind(listener, (struct sockaddr *)&address, sizeof address) < 0 || listen(listener, backlog) < 0 ||
        rename(address.sun_path, path) < 0) {
        perror(path);
        close(listener);
        return -1;
    }
    return listener;
}

#endif
