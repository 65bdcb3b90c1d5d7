# shellcheck shell=bash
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
