# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# Cross-compiling for macOS on 64-bit Arm from Linux, with Zig's clang as the
# C and C++ compiler: Zig carries the Darwin system headers, the stubs of the
# system libraries and libc++ for that target. scripts/build-macos fetches
# Zig and builds libsodium for the target, then configures with
#
#   cmake -S . -B build-macos -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-macos.cmake \
#     -DDIVUROZ_MACOS_TOOLS=$PWD/build-macos/cache
#
# DIVUROZ_MACOS_TOOLS holds bin/zig-cc, bin/zig-c++, bin/zig-ar and
# bin/zig-ranlib (cmake/macos/zig-tool, which runs `zig cc -target
# aarch64-macos.12.0` and so on), bin/macos-ld (cmake/macos/macos-ld: LLVM's
# Mach-O linker with chained fixups, Zig's libc++ and libc++abi and the stub
# of libSystem), settings.sh (the settings of those programs) and the
# target's libsodium under libsodium/ (include/, lib/libsodium.a,
# lib/pkgconfig/libsodium.pc).
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR arm64)

# This file is read again for every check that CMake compiles.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DIVUROZ_MACOS_TOOLS)
if(NOT DIVUROZ_MACOS_TOOLS OR NOT EXISTS "${DIVUROZ_MACOS_TOOLS}/bin/zig-c++"
   OR NOT EXISTS "${DIVUROZ_MACOS_TOOLS}/bin/macos-ld")
  message(FATAL_ERROR "DIVUROZ_MACOS_TOOLS must name the directory that scripts/build-macos prepares (build-macos/cache)")
endif()

set(CMAKE_C_COMPILER "${DIVUROZ_MACOS_TOOLS}/bin/zig-cc")
set(CMAKE_CXX_COMPILER "${DIVUROZ_MACOS_TOOLS}/bin/zig-c++")
# Archives in the Darwin format, with a symbol table the Mach-O linker reads.
set(CMAKE_AR "${DIVUROZ_MACOS_TOOLS}/bin/zig-ar" CACHE FILEPATH "archiver for the target" FORCE)
set(CMAKE_RANLIB "${DIVUROZ_MACOS_TOOLS}/bin/zig-ranlib" CACHE FILEPATH "ranlib for the target" FORCE)
# Zig's own Mach-O linker binds lazily; macos-ld binds every symbol at launch
# (chained fixups; why, in CMakeLists.txt at the top). It takes what a
# compiler driver's link would.
foreach(lang C CXX)
  set(CMAKE_${lang}_LINK_EXECUTABLE
    "${DIVUROZ_MACOS_TOOLS}/bin/macos-ld <FLAGS> <CMAKE_${lang}_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
endforeach()

# Libraries and headers of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH "${DIVUROZ_MACOS_TOOLS}/libsodium")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the target's libsodium.pc and nothing of the build machine.
set(ENV{PKG_CONFIG_LIBDIR} "${DIVUROZ_MACOS_TOOLS}/libsodium/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The test programs cannot run on the build machine: GoogleTest lists their
# tests when ctest runs (on a Mac), not after each link.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
