/* SPDX-FileCopyrightText: 2026-2027 The divuroz authors */
/* SPDX-License-Identifier: MIT */
/* sockets DIR PREFIX COUNT
 *
 * Leaves COUNT UNIX stream socket entries in the directory DIR, named
 * PREFIX, a number from 1 and ".sock" ("other1.sock"): each is bound and
 * closed again, so the entry stays, a socket that no one serves.
 * bench/lookup.sh fills the socket directory with them.
 *
 * Exits 0 when every entry was made, 1 on any failure. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: sockets DIR PREFIX COUNT\n");
        return 1;
    }
    const long count = strtol(argv[3], NULL, 10);
    for (long i = 1; i <= count; i++) {
        struct sockaddr_un address = {.sun_family = AF_UNIX};
        const int length = snprintf(address.sun_path, sizeof address.sun_path, "%s/%s%ld.sock", argv[1], argv[2], i);
        if (length < 0 || (size_t)length >= sizeof address.sun_path) {
            fprintf(stderr, "sockets: path too long\n");
            return 1;
        }
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || bind(fd, (const struct sockaddr *)&address, sizeof address) != 0) {
            perror(address.sun_path);
            return 1;
        }
        close(fd);
    }
    return 0;
}
