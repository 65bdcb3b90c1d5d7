# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# The release archive is the same bytes every time it is made: makes it twice
# from the commit checked out, compares the two, checks that its SHA-256 file
# names it with its hash, and that nothing in it depends on when it was made
# (gzip's header has no time and no name, every file has the commit's time).
# Without a git work tree at SOURCE_DIR (in a tree unpacked from a release
# archive) there is nothing to archive, and it says so, which the test takes
# as a skip.
#
#   cmake -DSOURCE_DIR=. -DWORK_DIR=DIR -DNAME=divuroz-0.1.0 -P dist_check.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable SOURCE_DIR WORK_DIR NAME)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=TREE -DWORK_DIR=DIR -DNAME=NAME -P dist_check.cmake")
  endif()
endforeach()
find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
endif()
if(status EQUAL 0)
  file(REAL_PATH "${top}" top)
  file(REAL_PATH "${SOURCE_DIR}" source)
endif()
if(NOT GIT OR NOT status EQUAL 0 OR NOT top STREQUAL source)
  message("no git work tree at ${SOURCE_DIR}: no release archive to check")
  return()
endif()

file(REMOVE_RECURSE ${WORK_DIR})
foreach(run first second)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DOUTPUT_DIR=${WORK_DIR}/${run} -DNAME=${NAME}
                          -P ${SOURCE_DIR}/cmake/dist.cmake
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "making the release archive failed:\n${output}")
  endif()
  file(SHA256 ${WORK_DIR}/${run}/${NAME}.tar.gz sha256_${run})
endforeach()
if(NOT sha256_first STREQUAL sha256_second)
  message(FATAL_ERROR "two runs made different archives: SHA-256 ${sha256_first} and ${sha256_second}")
endif()
set(archive ${WORK_DIR}/first/${NAME}.tar.gz)
file(READ ${archive}.sha256 listed)
if(NOT listed STREQUAL "${sha256_first}  ${NAME}.tar.gz\n")
  message(FATAL_ERROR "${NAME}.tar.gz.sha256 reads '${listed}', not the archive's SHA-256 ${sha256_first}")
endif()

# gzip's header: ID1 ID2 CM FLG MTIME(4) XFL OS. No file name (FLG bit 3) and
# no time.
file(READ ${archive} header LIMIT 8 HEX)
string(SUBSTRING "${header}" 6 2 flags)
string(SUBSTRING "${header}" 8 8 mtime)
math(EXPR named "0x${flags} & 8")
if(NOT named EQUAL 0 OR NOT mtime STREQUAL "00000000")
  message(FATAL_ERROR "the gzip header holds a name or a time: ${header}")
endif()

# Every file, under NAME/, with the time of the commit.
execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} log -1 --format=%ct HEAD
                OUTPUT_VARIABLE committed OUTPUT_STRIP_TRAILING_WHITESPACE)
file(MAKE_DIRECTORY ${WORK_DIR}/unpacked)
file(ARCHIVE_EXTRACT INPUT ${archive} DESTINATION ${WORK_DIR}/unpacked)
file(GLOB top_entries LIST_DIRECTORIES true RELATIVE ${WORK_DIR}/unpacked ${WORK_DIR}/unpacked/*)
if(NOT top_entries STREQUAL NAME)
  message(FATAL_ERROR "the archive holds '${top_entries}' at its top, not ${NAME}/ alone")
endif()
file(GLOB_RECURSE files RELATIVE ${WORK_DIR}/unpacked/${NAME} ${WORK_DIR}/unpacked/${NAME}/*)
foreach(file CMakeLists.txt LICENSE)
  if(NOT file IN_LIST files)
    message(FATAL_ERROR "the archive has no ${NAME}/${file}")
  endif()
endforeach()
foreach(file IN LISTS files)
  file(TIMESTAMP ${WORK_DIR}/unpacked/${NAME}/${file} time "%s" UTC)
  if(NOT time STREQUAL committed)
    message(FATAL_ERROR "${NAME}/${file} has the time ${time}, not the commit's ${committed}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
