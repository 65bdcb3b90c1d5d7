# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# Cross-compiling for Linux on 64-bit Arm with clang-16, for the libFuzzer
# targets (libclang-rt-16-dev:arm64 holds libFuzzer and UBSan for the
# target). Everything else is as in aarch64-linux.cmake, which this reads
# first: the cross compiler's tree as the target's C library and libstdc++,
# the target's libsodium, qemu-aarch64 as the emulator. scripts/test-arm64-linux
# configures with
#
#   cmake -S . -B build-arm64-fuzz -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-clang.cmake \
#     -DDIVUROZ_FUZZ=ON -DDIVUROZ_FUZZ_SANITIZE=undefined -DCMAKE_CXX_FLAGS=-stdlib=libc++ ...
#
# and links libc++ for arm64 from a directory of its own: Debian's
# libc++-16-dev:arm64 cannot be installed beside the machine's own.
include(${CMAKE_CURRENT_LIST_DIR}/aarch64-linux.cmake)

set(CMAKE_C_COMPILER clang-16)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
