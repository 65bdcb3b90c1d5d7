# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# Writes the release archive NAME.tar.gz of a commit of the git work tree at
# SOURCE_DIR into OUTPUT_DIR, with NAME.tar.gz.sha256 beside it (in the form
# that `sha256sum -c` reads). Every file of the commit is under NAME/.
#
#   cmake -DSOURCE_DIR=. -DOUTPUT_DIR=build -DNAME=divuroz-0.1.0 [-DREVISION=HEAD] -P cmake/dist.cmake
#
# The same commit gives the same bytes, whenever and wherever it is made with
# GNU gzip: git archive lists the files in the order of git's trees and gives
# each the commit's time, with modes from a fixed umask rather than the
# user's git configuration, and gzip -n stores neither a name nor a time. The
# compressed bytes are GNU gzip's own: another deflate at the same level
# (zlib's, and the gzip of macOS, which is built on it) makes an archive of
# the same tar with other bytes, so a release is made with GNU gzip, and the
# archive made with another says so.
cmake_minimum_required(VERSION 3.25)
foreach(variable SOURCE_DIR OUTPUT_DIR NAME)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=TREE -DOUTPUT_DIR=DIR -DNAME=NAME [-DREVISION=COMMIT] -P dist.cmake")
  endif()
endforeach()
if(NOT DEFINED REVISION)
  set(REVISION HEAD)
endif()

find_program(GIT git)
find_program(GZIP gzip)
if(NOT GIT OR NOT GZIP)
  message(FATAL_ERROR "the release archive needs git and gzip")
endif()

execute_process(COMMAND ${GZIP} --version OUTPUT_VARIABLE gzip_version ERROR_QUIET)
if(NOT gzip_version MATCHES "^gzip [0-9]")
  message(WARNING "${GZIP} is not GNU gzip: the archive holds the same files, but its bytes are not those of a "
                  "release, which GNU gzip compresses")
endif()

# The tree must be a work tree of its own: a copy unpacked inside another
# work tree (a release archive under build-deb/, say) would archive that one.
execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --show-toplevel
                OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
file(REAL_PATH "${SOURCE_DIR}" source)
if(status EQUAL 0)
  file(REAL_PATH "${top}" top)
endif()
if(NOT status EQUAL 0 OR NOT top STREQUAL source)
  message(FATAL_ERROR "${SOURCE_DIR} is not the top of a git work tree: no release archive")
endif()
execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --verify --quiet "${REVISION}^{commit}"
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${REVISION} is not a commit")
endif()
execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
                OUTPUT_VARIABLE changes)
if(NOT changes STREQUAL "" AND REVISION STREQUAL "HEAD")
  message(WARNING "the work tree has changes that are not committed: the archive holds ${commit} without them")
endif()

file(MAKE_DIRECTORY ${OUTPUT_DIR})
set(archive ${OUTPUT_DIR}/${NAME}.tar.gz)
execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} -c tar.umask=0022 archive --format=tar --prefix=${NAME}/ ${commit}
                COMMAND ${GZIP} -n -9
                OUTPUT_FILE ${archive}.part RESULTS_VARIABLE statuses)
if(NOT statuses MATCHES "^0;0$")
  file(REMOVE ${archive}.part)
  message(FATAL_ERROR "git archive | gzip failed: ${statuses}")
endif()
file(RENAME ${archive}.part ${archive})
file(SHA256 ${archive} sha256)
file(WRITE ${archive}.sha256 "${sha256}  ${NAME}.tar.gz\n")
message(STATUS "${archive}: SHA-256 ${sha256}")
