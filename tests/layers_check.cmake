# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# Judges the direct includes of every source file under SOURCE_DIR by three
# rules, and fails naming each file, include and rule that breaks one:
#
#   upward         A file includes project headers ("...") of its own layer
#                  or below only. From the top: main.cpp, commands/, client/,
#                  domain/, platform/, then the ground floor at the bottom:
#                  error.*, message_text.* and utf8.*. A file or a header in
#                  none of these layers breaks it too.
#   system_header  Outside platform/, a file includes (<...>) only the C++
#                  standard headers listed below. What talks to the system is
#                  the platform's to wrap; platform/ may include anything.
#   scan_kernel    The scan kernels, the headers under platform/scan/, are
#                  included only by the framing (client/reply_lines.*), the
#                  quick checks (domain/quick_checks.*) and each other.
#
#   cmake -DSOURCE_DIR=src [-DRULE=NAME] -P layers_check.cmake
#
# RULE enforces the named rule alone, so that a tree made to break one rule
# (tests/layers/NAME/) fails on that rule and on nothing else. Without it,
# every rule holds.

cmake_minimum_required(VERSION 3.25)

set(rules upward system_header scan_kernel)

# The standard headers allowed outside platform/: language support, containers,
# algorithms, text and numbers, none of which does input/output or asks the
# operating system for anything.
# Left out, because only platform/ talks to the system: every system header
# (any *.h: POSIX, libsodium, vector intrinsics) and the standard headers that
# do input/output or reach the system (<cstdio>, the streams, <print>,
# <filesystem>, the threads, <cstdlib>, <csignal>, <ctime>, <clocale>,
# <locale>, <random>).
set(standard_headers
  algorithm array bit bitset cctype cerrno charconv chrono climits compare
  concepts cstddef cstdint cstring expected functional initializer_list
  iterator limits memory new numeric optional ranges source_location span
  string string_view system_error tuple type_traits utility variant vector
  version
  deque list map set unordered_map unordered_set)

# The files that may include a scan kernel, besides the kernels themselves.
set(scan_kernel_users
  client/reply_lines.hpp client/reply_lines.cpp
  domain/quick_checks.hpp domain/quick_checks.cpp)

function(layer_of path out)
  if(path MATCHES "^main\\.cpp$")
    set(${out} 5 PARENT_SCOPE)
  elseif(path MATCHES "^commands/")
    set(${out} 4 PARENT_SCOPE)
  elseif(path MATCHES "^client/")
    set(${out} 3 PARENT_SCOPE)
  elseif(path MATCHES "^domain/")
    set(${out} 2 PARENT_SCOPE)
  elseif(path MATCHES "^platform/")
    set(${out} 1 PARENT_SCOPE)
  elseif(path MATCHES "^(error|message_text|utf8)\\.(hpp|cpp)$")
    set(${out} 0 PARENT_SCOPE)
  else()
    set(${out} -1 PARENT_SCOPE)
  endif()
endfunction()

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=DIR [-DRULE=NAME] -P layers_check.cmake")
endif()
if(NOT "${RULE}" STREQUAL "")
  if(NOT RULE IN_LIST rules)
    string(REPLACE ";" ", " known "${rules}")
    message(FATAL_ERROR "unknown RULE '${RULE}': it is one of ${known}")
  endif()
  set(rules ${RULE})
endif()
foreach(rule IN LISTS rules)
  set(enforce_${rule} TRUE)
endforeach()

get_filename_component(SOURCE_DIR ${SOURCE_DIR} ABSOLUTE)
if(NOT IS_DIRECTORY ${SOURCE_DIR})
  message(FATAL_ERROR "no directory ${SOURCE_DIR}")
endif()
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.hpp)
list(SORT sources)
set(faults "")
foreach(source IN LISTS sources)
  layer_of(${source} own)
  if(enforce_upward AND own EQUAL -1)
    string(APPEND faults "  ${source}: in no layer [upward]\n")
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
      set(header "${CMAKE_MATCH_1}")
      if(enforce_system_header AND NOT source MATCHES "^platform/" AND NOT header IN_LIST standard_headers)
        string(APPEND faults "  ${source}: includes <${header}>, which only platform/ may include [system_header]\n")
      endif()
      continue()
    endif()
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      continue()
    endif()
    set(header "${CMAKE_MATCH_1}")
    if(enforce_upward AND NOT own EQUAL -1)
      layer_of(${header} theirs)
      if(theirs EQUAL -1)
        string(APPEND faults "  ${source}: includes \"${header}\", which is in no layer [upward]\n")
      elseif(theirs GREATER own)
        string(APPEND faults "  ${source}: includes \"${header}\" from a layer above its own [upward]\n")
      endif()
    endif()
    if(enforce_scan_kernel AND header MATCHES "^platform/scan/"
       AND NOT source MATCHES "^platform/scan/" AND NOT source IN_LIST scan_kernel_users)
      string(APPEND faults "  ${source}: includes the scan kernel \"${header}\", which only the framing and the quick checks may include [scan_kernel]\n")
    endif()
  endforeach()
endforeach()

list(LENGTH sources count)
string(REPLACE ";" ", " held "${rules}")
if(faults)
  message(FATAL_ERROR "layering faults (rules checked: ${held}):\n${faults}")
endif()
message(STATUS "layers: ${count} files hold to ${held}")
