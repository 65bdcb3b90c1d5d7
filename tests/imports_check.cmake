# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# The dynamic symbols that a Linux binary imports, against a reviewed list:
# fails naming every import that the list does not hold (a new one is added
# to the list on purpose, with the code that calls it) and every entry that
# the binary no longer imports (so that the list stays the binary's).
#
#   cmake -DNM=nm -DPROGRAM=divuroz -DLIST=tests/imports/NAME.txt -P imports_check.cmake
#
# A list has one import a line, its name (without a symbol version) and then
# the code that calls it; "#" begins a comment, blank lines are skipped.
foreach(variable NM PROGRAM LIST)
  if(NOT ${variable})
    message(FATAL_ERROR "usage: cmake -DNM=nm -DPROGRAM=PROGRAM -DLIST=FILE -P imports_check.cmake")
  endif()
endforeach()

execute_process(COMMAND ${NM} -D --undefined-only ${PROGRAM}
  OUTPUT_VARIABLE output RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} -D --undefined-only ${PROGRAM} failed: ${errors}")
endif()
# Lines such as "                 U write@GLIBC_2.2.5" or "                 w name".
string(REPLACE "\n" ";" lines "${output}")
set(imported "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*[UuvVwW][ \t]+([^ \t@]+)")
    list(APPEND imported ${CMAKE_MATCH_1})
  endif()
endforeach()
list(REMOVE_DUPLICATES imported)
list(SORT imported)
list(LENGTH imported count)
if(count EQUAL 0)
  message(FATAL_ERROR "${NM} lists no import of ${PROGRAM}: this check would see nothing")
endif()

file(STRINGS ${LIST} entries)
set(reviewed "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "#.*" "" entry "${entry}")
  if(entry MATCHES "^[ \t]*([^ \t]+)")
    list(APPEND reviewed ${CMAKE_MATCH_1})
  endif()
endforeach()

if(NOT reviewed)
  message(FATAL_ERROR "${LIST} lists no import")
endif()
set(new ${imported})
list(REMOVE_ITEM new ${reviewed})
set(gone ${reviewed})
list(REMOVE_ITEM gone ${imported})
set(faults "")
if(new)
  list(JOIN new ", " text)
  string(APPEND faults "  imported, not in the list: ${text}\n")
endif()
if(gone)
  list(JOIN gone ", " text)
  string(APPEND faults "  in the list, no longer imported: ${text}\n")
endif()
if(faults)
  message(FATAL_ERROR "the imports of ${PROGRAM} are not the reviewed ones of ${LIST}:\n${faults}"
    "Each import costs a symbol lookup at every start: add one to the list, with the code that calls it, only on purpose.")
endif()
message(STATUS "${PROGRAM} imports the ${count} symbols of ${LIST}")
