# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# Cross-compiling for Linux on 64-bit Arm from x86-64 Debian 12, with Debian's
# cross compiler (g++-aarch64-linux-gnu, g++ 12) and the target's libsodium
# from Debian's arm64 package (libsodium-dev:arm64, installed beside the
# machine's own through multiarch). scripts/test-arm64-linux configures with
#
#   cmake -S . -B build-arm64-linux -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux.cmake
#
# and ctest runs the test programs under qemu-aarch64 (qemu-user or
# qemu-user-static) with the cross compiler's C and C++ libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# The cross compiler's own C library, libstdc++ and libgcc live under
# /usr/aarch64-linux-gnu; the target's packages (libsodium) in
# /usr/lib/aarch64-linux-gnu, with their headers in /usr/include, shared with
# the build machine's packages. Debian's cross compiler searches both after
# its own directories, and CMake looks for libraries in the directories of
# the target's architecture only, never in the build machine's
# (/usr/lib/x86_64-linux-gnu). Programs are the build machine's.
set(DIVUROZ_AARCH64_ROOT /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# pkg-config reads the target's libsodium.pc, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The test programs run under user-mode emulation, which loads the target's
# dynamic linker and libraries from the cross compiler's tree. GoogleTest
# lists the tests of each program through it after the link.
find_program(DIVUROZ_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(DIVUROZ_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${DIVUROZ_QEMU_AARCH64};-L;${DIVUROZ_AARCH64_ROOT}")
else()
  # Without an emulator the programs still build; the tests are listed when
  # ctest runs.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()
