# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# Read at the end of project(divuroz) in the macOS cross-build
# (CMAKE_PROJECT_divuroz_INCLUDE of cmake/aarch64-macos.cmake). At the end of
# the top CMakeLists.txt, it adds catch/divuroz-unsigned: divuroz, from the
# same sources, options and libraries, linked without a signature, which
# scripts/build-macos shows that scripts/check-macho refuses. It lies under
# catch/, which the checks of the build's programs leave out.
function(divuroz_unsigned_copy)
  add_executable(divuroz-unsigned)
  foreach(property SOURCES COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES LINK_LIBRARIES
                   LINK_OPTIONS)
    get_target_property(value divuroz ${property})
    if(value)
      set_property(TARGET divuroz-unsigned PROPERTY ${property} "${value}")
    endif()
  endforeach()
  target_link_options(divuroz-unsigned PRIVATE LINKER:-no_adhoc_codesign)
  set_property(TARGET divuroz-unsigned PROPERTY RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/catch")
endfunction()
cmake_language(DEFER CALL divuroz_unsigned_copy)
