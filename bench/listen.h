/* The listening socket of the stand-in daemons (fakestream, capture). */
#ifndef BENCH_LISTEN_H
#define BENCH_LISTEN_H

#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

/* A UNIX stream socket listening at PATH, with room for BACKLOG waiting
 * connections. It is bound under PATH.tmp and renamed into place once it
 * listens, so that its appearance means it accepts connections. Returns the
 * socket, or -1 after saying on standard error, in PROGRAM's name, why. */
static int listenAt(const char *path, int backlog, const char *program) {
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
