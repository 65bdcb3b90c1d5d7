# shellcheck shell=bash
# shellcheck disable=SC2034 # what scripts/build-macos reads
# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# What libsodium's configure finds for the macOS target, aarch64-apple-darwin
# with Zig's clang. scripts/build-macos compiles libsodium's sources with it
# directly, as Debian's source package carries no generated configure, and
# refuses it when it was made for another libsodium than the pinned one.
# Written by cmake/macos/configure-libsodium, which says how to make it again,
# from libsodium_1.0.18-1+deb12u1.dsc.

# The release and its upstream tarball that it was made for.
SODIUM_CONFIGURED_VERSION=1.0.18
SODIUM_CONFIGURED_ORIG_SHA256=d59323c6b712a1519a5daf710b68f5e7fde57040845ffec53850911f10a5d4f4

# What configure writes into include/sodium/version.h.
SODIUM_LIBRARY_VERSION_MAJOR=10
SODIUM_LIBRARY_VERSION_MINOR=3
SODIUM_LIBRARY_MINIMAL_DEF=''

# configure's definitions (its DEFS), less the package's name and version
# strings, which no source of the library reads.
SODIUM_DEFINES=(
  -DHAVE_PTHREAD_PRIO_INHERIT=1
  -DHAVE_PTHREAD=1
  -DHAVE_STDIO_H=1
  -DHAVE_STDLIB_H=1
  -DHAVE_STRING_H=1
  -DHAVE_INTTYPES_H=1
  -DHAVE_STDINT_H=1
  -DHAVE_STRINGS_H=1
  -DHAVE_SYS_STAT_H=1
  -DHAVE_SYS_TYPES_H=1
  -DHAVE_UNISTD_H=1
  -DHAVE_WCHAR_H=1
  -DSTDC_HEADERS=1
  -D_ALL_SOURCE=1
  -D_DARWIN_C_SOURCE=1
  -D_GNU_SOURCE=1
  -D_HPUX_ALT_XOPEN_SOCKET_API=1
  -D_NETBSD_SOURCE=1
  -D_OPENBSD_SOURCE=1
  -D_POSIX_PTHREAD_SEMANTICS=1
  -D__STDC_WANT_IEC_60559_ATTRIBS_EXT__=1
  -D__STDC_WANT_IEC_60559_BFP_EXT__=1
  -D__STDC_WANT_IEC_60559_DFP_EXT__=1
  -D__STDC_WANT_IEC_60559_FUNCS_EXT__=1
  -D__STDC_WANT_IEC_60559_TYPES_EXT__=1
  -D__STDC_WANT_LIB_EXT2__=1
  -D__STDC_WANT_MATH_SPEC_FUNCS__=1
  -D_TANDEM_SOURCE=1
  -D__EXTENSIONS__=1
  -DHAVE_C_VARARRAYS=1
  -DTLS=_Thread_local
  -DHAVE_DLFCN_H=1
  -DHAVE_SYS_MMAN_H=1
  -DHAVE_SYS_RANDOM_H=1
  -DNATIVE_LITTLE_ENDIAN=1
  -DHAVE_INLINE_ASM=1
  -DHAVE_TI_MODE=1
  -DASM_HIDE_SYMBOL=.private_extern
  -DHAVE_WEAK_SYMBOLS=1
  -DHAVE_ATOMIC_OPS=1
  -DHAVE_ALLOCA_H=1
  -DHAVE_ALLOCA=1
  -DHAVE_ARC4RANDOM=1
  -DHAVE_ARC4RANDOM_BUF=1
  -DHAVE_MMAP=1
  -DHAVE_MLOCK=1
  -DHAVE_MADVISE=1
  -DHAVE_MPROTECT=1
  -DHAVE_POSIX_MEMALIGN=1
  -DHAVE_GETPID=1
  -DHAVE_NANOSLEEP=1
  -DHAVE_MEMSET_S=1
  -DCONFIGURED=1
)
