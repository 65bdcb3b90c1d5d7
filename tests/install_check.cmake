# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# Installs the build into a scratch directory and checks the layout: the
# binary, the manual page and the shell completions in the directories this
# build was configured with, and that the installed binary runs. The install
# goes under ROOT as DESTDIR, with the prefix /prefix, so that a directory
# configured as an absolute path lands under ROOT too.
#
#   cmake -DBUILD_DIR=build -DROOT=DIR -DBINDIR=bin -DMANDIR=share/man
#         -DZSH_DIR=share/zsh/site-functions -DBASH_DIR=share/bash-completion/completions -P install_check.cmake
foreach(variable BUILD_DIR ROOT BINDIR MANDIR ZSH_DIR BASH_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "usage: cmake -DBUILD_DIR=DIR -DROOT=DIR -DBINDIR=DIR -DMANDIR=DIR -DZSH_DIR=DIR -DBASH_DIR=DIR -P install_check.cmake")
  endif()
endforeach()
set(prefix /prefix)
# Where a directory of the install lands under ROOT.
function(installed out dir file)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${ROOT}${dir}/${file}" PARENT_SCOPE)
  else()
    set(${out} "${ROOT}${prefix}/${dir}/${file}" PARENT_SCOPE)
  endif()
endfunction()

file(REMOVE_RECURSE "${ROOT}")
set(ENV{DESTDIR} "${ROOT}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
installed(binary "${BINDIR}" divuroz)
installed(page "${MANDIR}/man8" divuroz.8)
installed(zsh "${ZSH_DIR}" _divuroz)
installed(bash "${BASH_DIR}" divuroz)
foreach(path "${binary}" "${page}" "${zsh}" "${bash}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "missing after install: ${path}")
  endif()
endforeach()
execute_process(COMMAND "${binary}" genkey RESULT_VARIABLE status OUTPUT_VARIABLE key)
string(LENGTH "${key}" length)
if(NOT status EQUAL 0 OR NOT length EQUAL 45)
  message(FATAL_ERROR "installed binary: status ${status}, output '${key}'")
endif()
file(REMOVE_RECURSE "${ROOT}")
