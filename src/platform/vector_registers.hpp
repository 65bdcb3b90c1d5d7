// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Clearing the vector registers after a secret has passed through them.
#pragma once

namespace divuroz {

// Zeroes every vector register that the calling convention lets a called
// function overwrite. Compilers move and copy keys through these registers,
// and nothing in the calls after a secret's last use need load them again:
// bytes of the key would sit there while the tool waits, for a debugger or a
// core dump to read. A command calls this once the secret is where it has to
// be (written into the request or the output line) and before it can block.
//
// x86-64: every xmm register, with the upper halves of the ymm registers and
// zmm16-31 where the processor and the system have them. arm64: v0-v7 and
// v16-v31 whole, and the upper halves of v8-v15, whose lower halves the
// caller keeps. Elsewhere it does nothing.
void clearVectorRegisters();

}  // namespace divuroz
