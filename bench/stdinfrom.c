/* SPDX-FileCopyrightText: 2026-2027 The divuroz authors */
/* SPDX-License-Identifier: MIT */
/* stdinfrom FILE PROGRAM [ARG...]: opens FILE on standard input and replaces
 * itself with PROGRAM (an absolute or relative path; no search of PATH).
 *
 * hyperfine (1.15 in Debian 12) gives its commands /dev/null as standard
 * input and has no option for a file, so the commands that read a key go
 * through this. Its own cost is measured by keys.sh and taken out; to keep
 * that cost small, on x86-64 Linux it is built without the C library (raw
 * system calls, a few pages to map), elsewhere as a plain static program. */
#if defined(STDINFROM_NOLIBC) && defined(__x86_64__) && defined(__linux__)

static long sys3(long number, long a, long b, long c) {
    long result;
    __asm__ volatile("syscall" : "=a"(result) : "a"(number), "D"(a), "S"(b), "d"(c) : "rcx", "r11", "memory");
    return result;
}

enum { SYS_write = 1, SYS_open = 2, SYS_close = 3, SYS_dup2 = 33, SYS_execve = 59, SYS_exit = 60 };
#define O_RDONLY 0

static void fail(const char *message) {
    long length = 0;
    while (message[length] != '\0') ++length;
    sys3(SYS_write, 2, (long)message, length);
    sys3(SYS_exit, 127, 0, 0);
}

/* Called from _start with the initial stack: argc, argv..., 0, envp..., 0. */
__attribute__((used, noreturn)) static void start(long *stack) {
    long argc = stack[0];
    char **argv = (char **)(stack + 1);
    char **envp = argv + argc + 1;
    if (argc < 3) fail("usage: stdinfrom FILE PROGRAM [ARG...]\n");
    long fd = sys3(SYS_open, (long)argv[1], O_RDONLY, 0);
    if (fd < 0) fail("stdinfrom: cannot open the file\n");
    if (fd != 0) {
        if (sys3(SYS_dup2, fd, 0, 0) < 0) fail("stdinfrom: dup2 failed\n");
        sys3(SYS_close, fd, 0, 0);
    }
    sys3(SYS_execve, (long)argv[2], (long)(argv + 2), (long)envp);
    fail("stdinfrom: cannot run the program\n");
    __builtin_unreachable();
}

__asm__(".text\n"
        ".global _start\n"
        "_start:\n"
        "  xor %rbp, %rbp\n"
        "  mov %rsp, %rdi\n"
        "  and $-16, %rsp\n"
        "  call start\n"
        "  hlt\n");

#else

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc < 3) {
        fputs("usage: stdinfrom FILE PROGRAM [ARG...]\n", stderr);
        return 127;
    }
    int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        perror(argv[1]);
        return 127;
    }
    if (dup2(fd, STDIN_FILENO) < 0) { /* the copy does not keep close-on-exec */
        perror("dup2");
        return 127;
    }
    execv(argv[2], argv + 2);
    perror(argv[2]);
    return 127;
}

#endif
