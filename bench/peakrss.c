/* SPDX-FileCopyrightText: 2026-2027 The divuroz authors */
/* SPDX-License-Identifier: MIT */
/* peakrss PROGRAM [ARG...]: runs PROGRAM with its standard streams inherited,
 * waits for it, and prints on standard error "maxrss_kib=N status=S": the
 * child's peak resident set size in KiB (from wait4's resource usage, the
 * child alone) and its exit status. Exits with the child's status. */
#include <spawn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

int main(int argc, char **argv) {
    if (argc < 2) {
        fputs("usage: peakrss PROGRAM [ARG...]\n", stderr);
        return 2;
    }
    pid_t pid;
    int err = posix_spawn(&pid, argv[1], NULL, NULL, argv + 1, environ);
    if (err != 0) {
        fprintf(stderr, "peakrss: cannot start %s (error %d)\n", argv[1], err);
        return 127;
    }
    int status;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) {
        perror("wait4");
        return 2;
    }
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    fprintf(stderr, "maxrss_kib=%ld status=%d\n", usage.ru_maxrss, code);
    return code;
}
