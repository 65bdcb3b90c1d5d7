# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# Cross-compiling for macOS on 64-bit Arm from Linux. Zig's clang compiles
# (`zig cc`, `zig c++`: Zig carries the Darwin headers and the stubs of the
# system libraries), Zig's llvm-ar archives, and LLVM's Mach-O linker
# (ld64.lld-16) links, against the libc++, libc++abi and libsodium that
# cmake/macos/target-libraries builds for the target. scripts/build-macos
# fetches Zig, builds those libraries, then configures with
#
#   cmake -S . -B build-macos -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-macos.cmake \
#     -DDIVUROZ_ZIG=$PWD/build-macos/cache/zig-0.11.0/zig \
#     -DDIVUROZ_MACOS_TOOLS=$PWD/build-macos/cache
#
# DIVUROZ_ZIG is Zig's executable; DIVUROZ_MACOS_TOOLS holds Zig's caches
# (zig-cache/) and the target's libraries (sysroot/: lib/libc++.a,
# lib/libc++abi.a, lib/libsodium.a, include/, lib/pkgconfig/libsodium.pc).
# The programs are for the macOS of CMAKE_OSX_DEPLOYMENT_TARGET (12.0 by
# CMakeLists.txt). CMake fixes a build directory's compiler at its first
# configure: scripts/build-macos configures one made with another Zig afresh.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR arm64)

# This file is read again for every check that CMake compiles.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DIVUROZ_ZIG DIVUROZ_MACOS_TOOLS)
if(NOT DIVUROZ_ZIG OR NOT EXISTS "${DIVUROZ_ZIG}" OR NOT DIVUROZ_MACOS_TOOLS)
  message(FATAL_ERROR "DIVUROZ_ZIG must name Zig's executable and DIVUROZ_MACOS_TOOLS the directory of its caches and of the target's libraries, as scripts/build-macos gives them")
endif()
if(NOT CMAKE_OSX_DEPLOYMENT_TARGET MATCHES "^([0-9]+)\\.[0-9]+")
  message(FATAL_ERROR "the cross-build wants CMAKE_OSX_DEPLOYMENT_TARGET as MAJOR.MINOR, not '${CMAKE_OSX_DEPLOYMENT_TARGET}'")
endif()
set(divuroz_macos_major ${CMAKE_MATCH_1})
get_filename_component(divuroz_zig_lib "${DIVUROZ_ZIG}" DIRECTORY)
set(divuroz_zig_lib "${divuroz_zig_lib}/lib")
set(divuroz_macos_sysroot "${DIVUROZ_MACOS_TOOLS}/sysroot")

# Zig keeps what it compiles in its caches, under DIVUROZ_MACOS_TOOLS: for
# CMake's own runs of the compiler here, and for the build's, through the
# launcher.
set(ENV{ZIG_GLOBAL_CACHE_DIR} "${DIVUROZ_MACOS_TOOLS}/zig-cache")
set(ENV{ZIG_LOCAL_CACHE_DIR} "${DIVUROZ_MACOS_TOOLS}/zig-cache")
set(divuroz_zig_env "${CMAKE_COMMAND}" -E env "ZIG_GLOBAL_CACHE_DIR=${DIVUROZ_MACOS_TOOLS}/zig-cache"
  "ZIG_LOCAL_CACHE_DIR=${DIVUROZ_MACOS_TOOLS}/zig-cache")
set(CMAKE_C_COMPILER "${DIVUROZ_ZIG}" cc)
set(CMAKE_CXX_COMPILER "${DIVUROZ_ZIG}" c++)
set(CMAKE_C_COMPILER_LAUNCHER ${divuroz_zig_env})
set(CMAKE_CXX_COMPILER_LAUNCHER ${divuroz_zig_env})
# `zig cc` takes the oldest macOS from its target, not from
# -mmacosx-version-min.
set(CMAKE_C_COMPILER_TARGET aarch64-macos.${CMAKE_OSX_DEPLOYMENT_TARGET})
set(CMAKE_CXX_COMPILER_TARGET aarch64-macos.${CMAKE_OSX_DEPLOYMENT_TARGET})
# CMake's checks compile; they link nothing, since the link below needs the
# target's libraries, which cmake/macos/target-libraries builds with this
# file too.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Archives in the Darwin format, whose symbol table the Mach-O linker reads.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "${DIVUROZ_ZIG} ar --format=darwin qc <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "${DIVUROZ_ZIG} ar --format=darwin q <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_FINISH "${DIVUROZ_ZIG} ranlib <TARGET>")
endforeach()

# The link. Zig 0.11's own Mach-O linker binds lazily (it writes neither
# chained fixups nor -bind_at_load), so ld64.lld links, called directly:
# CMake hands it the link options of CMakeLists.txt (LINKER:, which passes
# them as they are, cmake/macos/link-rules.cmake), the objects and the
# libraries. It adds only what follows from the target and from linking
# without a compiler driver: the architecture and the oldest macOS, chained
# fixups (lld writes them only when asked), the ad-hoc signature that an
# arm64 Mac wants of every program, the target's libc++ and libc++abi,
# statically, as Zig's own link takes them, and the stub of libSystem for
# that macOS that Zig ships.
find_program(DIVUROZ_LD64_LLD NAMES ld64.lld-16 ld64.lld REQUIRED)
set(CMAKE_LINKER "${DIVUROZ_LD64_LLD}" CACHE FILEPATH "Mach-O linker of the target" FORCE)
set(divuroz_macos_libsystem "${divuroz_zig_lib}/libc/darwin/libSystem.${divuroz_macos_major}.tbd")
foreach(lang C CXX)
  set(CMAKE_${lang}_LINK_EXECUTABLE
    "<CMAKE_LINKER> -arch arm64 -platform_version macos ${CMAKE_OSX_DEPLOYMENT_TARGET} ${CMAKE_OSX_DEPLOYMENT_TARGET} -fixup_chains -adhoc_codesign <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
  set(CMAKE_${lang}_STANDARD_LIBRARIES_INIT
    "${divuroz_macos_sysroot}/lib/libc++.a ${divuroz_macos_sysroot}/lib/libc++abi.a ${divuroz_macos_libsystem}")
endforeach()
set(CMAKE_USER_MAKE_RULES_OVERRIDE "${CMAKE_CURRENT_LIST_DIR}/macos/link-rules.cmake")
# A copy of divuroz linked without the signature, for the check that
# scripts/check-macho refuses it.
set(CMAKE_PROJECT_divuroz_INCLUDE "${CMAKE_CURRENT_LIST_DIR}/macos/unsigned-copy.cmake")

# `cmake --install --strip`: LLVM's strip, which knows Mach-O and signs a
# program that the linker signed again, through cmake/macos/strip, which
# takes the options of Apple's strip that CMake passes.
set(CMAKE_STRIP "${CMAKE_CURRENT_LIST_DIR}/macos/strip" CACHE FILEPATH "strip of the target" FORCE)

# Libraries and headers of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH "${divuroz_macos_sysroot}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the target's libsodium.pc and nothing of the build machine.
set(ENV{PKG_CONFIG_LIBDIR} "${divuroz_macos_sysroot}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The test programs cannot run on the build machine: GoogleTest lists their
# tests when ctest runs (on a Mac), not after each link.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
