# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# What libsodium's configure finds for the macOS target, aarch64-apple-darwin
# with Zig's clang. cmake/macos/target-libraries compiles libsodium's sources
# with it directly, as Debian's source package carries no generated
# configure, and refuses it for another tarball than the one it was made for.
# Written by cmake/macos/configure-libsodium, which says how to make it again,
# from libsodium_1.0.18-1+deb12u1.dsc.

# The release and its upstream tarball that it was made for (scripts/build-macos
# pins the download to this hash).
set(SODIUM_CONFIGURED_VERSION 1.0.18)
set(SODIUM_CONFIGURED_ORIG_SHA256 d59323c6b712a1519a5daf710b68f5e7fde57040845ffec53850911f10a5d4f4)

# What configure writes into include/sodium/version.h.
set(SODIUM_LIBRARY_VERSION_MAJOR 10)
set(SODIUM_LIBRARY_VERSION_MINOR 3)
set(SODIUM_LIBRARY_MINIMAL_DEF "")

# configure's definitions (its DEFS), less the package's name and version
# strings, which no source of the library reads.
set(SODIUM_DEFINES
  HAVE_PTHREAD_PRIO_INHERIT=1
  HAVE_PTHREAD=1
  HAVE_STDIO_H=1
  HAVE_STDLIB_H=1
  HAVE_STRING_H=1
  HAVE_INTTYPES_H=1
  HAVE_STDINT_H=1
  HAVE_STRINGS_H=1
  HAVE_SYS_STAT_H=1
  HAVE_SYS_TYPES_H=1
  HAVE_UNISTD_H=1
  HAVE_WCHAR_H=1
  STDC_HEADERS=1
  _ALL_SOURCE=1
  _DARWIN_C_SOURCE=1
  _GNU_SOURCE=1
  _HPUX_ALT_XOPEN_SOCKET_API=1
  _NETBSD_SOURCE=1
  _OPENBSD_SOURCE=1
  _POSIX_PTHREAD_SEMANTICS=1
  __STDC_WANT_IEC_60559_ATTRIBS_EXT__=1
  __STDC_WANT_IEC_60559_BFP_EXT__=1
  __STDC_WANT_IEC_60559_DFP_EXT__=1
  __STDC_WANT_IEC_60559_FUNCS_EXT__=1
  __STDC_WANT_IEC_60559_TYPES_EXT__=1
  __STDC_WANT_LIB_EXT2__=1
  __STDC_WANT_MATH_SPEC_FUNCS__=1
  _TANDEM_SOURCE=1
  __EXTENSIONS__=1
  HAVE_C_VARARRAYS=1
  TLS=_Thread_local
  HAVE_DLFCN_H=1
  HAVE_SYS_MMAN_H=1
  HAVE_SYS_RANDOM_H=1
  NATIVE_LITTLE_ENDIAN=1
  HAVE_INLINE_ASM=1
  HAVE_TI_MODE=1
  ASM_HIDE_SYMBOL=.private_extern
  HAVE_WEAK_SYMBOLS=1
  HAVE_ATOMIC_OPS=1
  HAVE_ALLOCA_H=1
  HAVE_ALLOCA=1
  HAVE_ARC4RANDOM=1
  HAVE_ARC4RANDOM_BUF=1
  HAVE_MMAP=1
  HAVE_MLOCK=1
  HAVE_MADVISE=1
  HAVE_MPROTECT=1
  HAVE_POSIX_MEMALIGN=1
  HAVE_GETPID=1
  HAVE_NANOSLEEP=1
  HAVE_MEMSET_S=1
  CONFIGURED=1
)
