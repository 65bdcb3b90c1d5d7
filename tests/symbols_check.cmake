# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# The reply reader with the exact rules alone is built for the tests that
# compare it with the shipped one, never into the tool: fails when the tool's
# symbol table names it, or when the unit tests' does not (so that the first
# check is known to see such a symbol).
#
#   cmake -DNM=nm -DTOOL=divuroz -DTESTS=unit_tests -P symbols_check.cmake

# Without it, a script runs under the old policies, and if() takes the quoted
# "TOOL" and "TESTS" below for the variables of those names: neither branch
# would ever fire.
cmake_minimum_required(VERSION 3.25)

foreach(variable NM TOOL TESTS)
  if(NOT ${variable})
    message(FATAL_ERROR "usage: cmake -DNM=nm -DTOOL=PROGRAM -DTESTS=PROGRAM -P symbols_check.cmake")
  endif()
endforeach()

set(exact "parseReply<divuroz::ExactValues>")
foreach(program TOOL TESTS)
  execute_process(COMMAND ${NM} -C ${${program}} OUTPUT_VARIABLE symbols RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} -C ${${program}} failed: ${errors}")
  endif()
  string(FIND "${symbols}" "${exact}" at)
  if(program STREQUAL "TOOL" AND NOT at EQUAL -1)
    message(FATAL_ERROR "${${program}} holds the exact reply reader (${exact})")
  elseif(program STREQUAL "TESTS" AND at EQUAL -1)
    message(FATAL_ERROR "${${program}} holds no ${exact}: this check would see nothing")
  endif()
endforeach()
message(STATUS "${exact} is in the unit tests and not in the tool")
