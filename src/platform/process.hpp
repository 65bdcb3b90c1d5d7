// SPDX-License-Identifier: MIT
// The process's own set-up, done first thing in main.
#pragma once

namespace divuroz {

// Opens each standard stream that is closed at start on the null device, so
// that no file or socket a command opens can take its number; then makes
// writing to standard output or error after the reader has gone end the
// process by SIGPIPE, even if it was started with the signal ignored or
// blocked. (Sockets are written with flags that never raise it.)
void prepareStandardStreams();

}  // namespace divuroz
