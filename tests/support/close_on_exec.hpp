// SPDX-FileCopyrightText: 2026-2027 The divuroz authors
// SPDX-License-Identifier: MIT
// Used by spawnProgram in its forked child, so that the program it execs gets
// nothing but its standard streams, whatever the test process holds open.
#pragma once

namespace e2e {

// Marks every descriptor from 3 up close-on-exec; `bound` lies above every
// descriptor the process can hold. Only async-signal-safe calls.
void markHighDescriptorsCloseOnExec(int bound);

}  // namespace e2e
