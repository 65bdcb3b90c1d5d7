# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# Fails naming every member of an archive that a link took, with the symbol
# that brought it, from the linker's map (GNU ld's -Map: its first section,
# "Archive member included to satisfy reference by file (symbol)", gives
# each member taken, at the start of a line, and then the object and the
# symbol that asked for it).
#
#   cmake -DMAP=divuroz.map -DARCHIVE=libstdc++.a -P archive_members_check.cmake

cmake_minimum_required(VERSION 3.25)

foreach(variable MAP ARCHIVE)
  if(NOT ${variable})
    message(FATAL_ERROR "usage: cmake -DMAP=FILE -DARCHIVE=NAME -P archive_members_check.cmake")
  endif()
endforeach()
if(NOT EXISTS ${MAP})
  message(FATAL_ERROR "no link map ${MAP}: this check would see nothing")
endif()

file(READ ${MAP} map)
set(heading "Archive member included to satisfy reference by file (symbol)\n\n")
string(FIND "${map}" "${heading}" start)
if(start EQUAL -1)
  # A link that takes no member of any archive has no such section; a map
  # without its usual sections is not a map of GNU ld's.
  string(FIND "${map}" "\nMemory Configuration\n" memory)
  if(memory EQUAL -1)
    message(FATAL_ERROR "${MAP} is not a GNU ld link map: this check would see nothing")
  endif()
  message(STATUS "${MAP}: the link took no archive member")
  return()
endif()
# The section's entries follow its heading, up to the next blank line. An
# entry is the member, at the start of a line, then the object and the symbol
# that asked for it, on the same line or indented on the next.
string(LENGTH "${heading}" length)
math(EXPR start "${start} + ${length}")
string(SUBSTRING "${map}" ${start} -1 section)
string(FIND "${section}" "\n\n" end)
string(SUBSTRING "${section}" 0 ${end} section)
string(REPLACE ";" "\\;" section "${section}")
string(REPLACE "\n" ";" lines "${section}")

string(REPLACE "." "\\." archive_pattern "${ARCHIVE}")
string(REPLACE "+" "\\+" archive_pattern "${archive_pattern}")
set(taken "")
set(member "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ \t]+)[ \t]*(.*)$")
    set(file "${CMAKE_MATCH_1}")
    set(reason "${CMAKE_MATCH_2}")
    set(member "")
    if(file MATCHES "(^|/)${archive_pattern}\\(([^)]+)\\)$")
      set(member "${CMAKE_MATCH_2}")
    endif()
  else()
    string(STRIP "${line}" reason)
  endif()
  if(member AND NOT reason STREQUAL "")
    list(APPEND taken "${member}, for ${reason}")
    set(member "")
  endif()
endforeach()

if(taken)
  list(JOIN taken "\n  " text)
  message(FATAL_ERROR "the link took members of ${ARCHIVE} (${MAP}):\n  ${text}")
endif()
message(STATUS "${MAP}: no member of ${ARCHIVE}")
