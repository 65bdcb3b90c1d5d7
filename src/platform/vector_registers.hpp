// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Clearing the vector registers after a secret has passed through them.
#pragma once

namespace divuroz {

// Zeroes every vector register that the calling convention lets a called
// function overwrite. Compilers move and copy keys through these registers,
// and nothing in the calls after a secret's last use need load them again:
// bytes of the key would sit there while the tool waits, for a debugger or a
// core dump to read.
//
// The rule: every call of the platform that can wait clears the registers
// right before it waits, so that no secret that passed through them before
// is there while the tool waits. These are the reads and writes of the loop
// in io.hpp (the standard streams, the key file, connections), the fatal
// line (fatal.cpp), connect,
// name and service resolution, opening a file by path (a FIFO blocks) and
// listing a directory. A new call that can wait on a peer, a stream or the
// network does the same; nothing above the platform calls this.
//
// x86-64: every xmm register, with the upper halves of the ymm registers and
// zmm16-31 where the processor and the system have them. arm64: v0-v7 and
// v16-v31 whole, and the upper halves of v8-v15, whose lower halves the
// caller keeps. Elsewhere it does nothing.
void clearVectorRegisters();

}  // namespace divuroz
