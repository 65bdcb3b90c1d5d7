# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# The helpers that the scripts of this directory share. A script sources it
# after moving to the top of the tree:
#
#   cd "$(dirname "$0")/.."
#   . scripts/lib.sh
#
# Every message names the script that sourced it. Sourced by bash (3.2 on
# macOS too).

lib_script=${0##*/}

say() { printf '== %s: %s\n' "$lib_script" "$*"; }

fail() {
  printf '%s: %s\n' "$lib_script" "$*" >&2
  exit 1
}

# Ends the script without its work where this machine cannot do it, with the
# reason; under CI=true that is a failure.
skip() {
  if [ "${CI:-}" = true ]; then
    fail "cannot run here: $*"
  fi
  printf '%s: skipped: %s\n' "$lib_script" "$*" >&2
  exit 0
}

# Runs a command with its output in a log, and shows the log's end when the
# command fails.
logged() {  # log file, command...
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    return 1
  fi
}

# Whether a libFuzzer run found something, from its exit status and its log:
# libFuzzer exits non-zero on every finding, and a sanitizer's report or a
# broken property in the log is one as well.
fuzz_found_something() {  # exit status, log
  [ "$1" -ne 0 ] || grep -qE '^==[0-9]+==ERROR|runtime error:|property violated|^SUMMARY: ' "$2"
}

# How many inputs a libFuzzer run took, from its log; nothing when it printed
# no count.
fuzz_inputs() {  # log
  grep -oE 'stat::number_of_executed_units: *[0-9]+' "$1" | grep -oE '[0-9]+$' || true
}
