# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# Read after CMake's rules of the compiler (CMAKE_USER_MAKE_RULES_OVERRIDE of
# cmake/aarch64-macos.cmake). The cross-build links with ld64.lld itself, not
# through a compiler driver: the link options of CMakeLists.txt, spelt
# LINKER:OPTION, reach it as they are, without the driver's -Xlinker.
foreach(lang C CXX)
  set(CMAKE_${lang}_LINKER_WRAPPER_FLAG "")
  set(CMAKE_${lang}_LINKER_WRAPPER_FLAG_SEP "")
endforeach()
