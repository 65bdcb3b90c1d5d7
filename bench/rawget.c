/* SPDX-FileCopyrightText: 2026-2027 The divuroz authors */
/* SPDX-License-Identifier: MIT */
/* rawget [--send FILE] [--print] PATH
 *
 * The floor for `divuroz show`: connects to the UNIX stream socket PATH,
 * sends "get=1\n\n" (or, with --send, the bytes of FILE), and reads the reply
 * into a 64 KiB buffer until it ends: at the empty line that closes it or at
 * the end of the stream, whichever comes first. Nothing is parsed. A real
 * daemon keeps the connection open after the reply, so the end is found by
 * looking at the last two bytes received, carried across reads: the daemon
 * sends nothing after the closing empty line, so that line always ends a read.
 * With --print the reply is copied to standard output.
 *
 * Exits 0 when the reply ended at its empty line or at the end of the stream,
 * 1 on any failure. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "io.h"

static char buffer[65536];

static int fail(const char *what) {
    perror(what);
    return 1;
}

/* The whole of FILE in memory; the set requests sent with --send are a few MB. */
static char *readFile(const char *path, size_t *size) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return NULL;
    struct stat st;
    char *data = NULL;
    if (fstat(fd, &st) == 0 && (data = malloc((size_t)st.st_size + 1)) != NULL) {
        size_t done = 0;
        while (done < (size_t)st.st_size) {
            ssize_t n = read(fd, data + done, (size_t)st.st_size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += (size_t)n;
        }
        *size = done;
    }
    close(fd);
    return data;
}

int main(int argc, char **argv) {
    const char *sendPath = NULL;
    int print = 0;
    int i = 1;
    for (; i < argc - 1; ++i) {
        if (strcmp(argv[i], "--print") == 0) {
            print = 1;
        } else if (strcmp(argv[i], "--send") == 0 && i + 1 < argc - 1) {
            sendPath = argv[++i];
        } else {
            break;
        }
    }
    if (i != argc - 1) {
        fputs("usage: rawget [--send FILE] [--print] PATH\n", stderr);
        return 2;
    }
    const char *path = argv[i];

    static const char getRequest[] = "get=1\n\n";
    const char *request = getRequest;
    size_t requestSize = sizeof getRequest - 1;
    if (sendPath != NULL) {
        request = readFile(sendPath, &requestSize);
        if (request == NULL) return fail(sendPath);
    }

    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (strlen(path) >= sizeof address.sun_path) {
        fputs("rawget: socket path too long\n", stderr);
        return 1;
    }
    memcpy(address.sun_path, path, strlen(path));

    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail("socket");
    if (connect(fd, (struct sockaddr *)&address, sizeof address) < 0) return fail(path);
    if (writeAll(fd, request, requestSize, 1) < 0) return fail("write");

    /* The last two bytes received; the start counts as the start of a line,
     * so a reply that is one empty line ends at once. */
    char last = '\n', beforeLast = 0;
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("read");
        }
        if (n == 0) break;
        if (print && writeAll(STDOUT_FILENO, buffer, (size_t)n, 0) < 0) return fail("stdout");
        beforeLast = n >= 2 ? buffer[n - 2] : last;
        last = buffer[n - 1];
        if (last == '\n' && beforeLast == '\n') break;
    }
    close(fd);
    return 0;
}
