# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# The release's version is project(VERSION) of CMakeLists.txt: the manual page
# made from it must show it, and the newest entries of the Debian changelog
# and of NEWS.md must be for it. Fails, naming each, when one disagrees.
#
#   cmake -DVERSION=0.1.0 -DPAGE=build/doc/divuroz.8 -DCHANGELOG=debian/changelog -DNEWS=NEWS.md -P version_check.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable VERSION PAGE CHANGELOG NEWS)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "usage: cmake -DVERSION=X.Y.Z -DPAGE=FILE -DCHANGELOG=FILE -DNEWS=FILE -P version_check.cmake")
  endif()
endforeach()

# The version each file gives: the first match of its pattern, by lines.
function(version_in file pattern out)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} does not exist")
  endif()
  file(STRINGS "${file}" lines REGEX "${pattern}")
  list(LENGTH lines count)
  if(count EQUAL 0)
    set(${out} "(none)" PARENT_SCOPE)
    return()
  endif()
  list(GET lines 0 line)
  string(REGEX REPLACE "${pattern}.*" "\\1" found "${line}")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# .Os divuroz 0.1.0
version_in("${PAGE}" "^\\.Os divuroz ([^ ]+)$" page)
# divuroz (0.1.0) unstable; urgency=medium
version_in("${CHANGELOG}" "^divuroz \\(([^)]+)\\) " changelog)
# ## 0.1.0 (2027-01-02): the first heading of a release
version_in("${NEWS}" "^## ([^ ]+)" news)

set(wrong "")
foreach(pair "manual page (.Os)|${page}" "debian/changelog|${changelog}" "NEWS.md|${news}")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 what)
  list(GET pair 1 found)
  if(NOT found STREQUAL VERSION)
    string(APPEND wrong "\n  ${what}: ${found}")
  endif()
endforeach()
if(NOT wrong STREQUAL "")
  message(FATAL_ERROR "the version of CMakeLists.txt is ${VERSION}; these disagree:${wrong}")
endif()
