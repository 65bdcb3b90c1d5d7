/* SPDX-FileCopyrightText: 2026-2027 The divuroz authors */
/* SPDX-License-Identifier: MIT */
/* The baseline for the key commands: a process that writes one 45-byte line
 * (44 characters and a line feed, the size of a key line) to standard output
 * with one write and exits. */
#include <unistd.h>

int main(void) {
    static const char line[45] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\n";
    return write(STDOUT_FILENO, line, sizeof line) == (ssize_t)sizeof line ? 0 : 1;
}
