# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# The helpers that the scripts of this directory share, each with one meaning
# wherever it is used. A script sources it after moving to the top of the
# tree:
#
#   cd "$(dirname "$0")/.."
#   . scripts/lib.sh
#
# Every message names the script that sourced it. Sourced by bash (3.2 on
# macOS too).

lib_script=${0##*/}

# A line of progress on the standard output.
say() { printf '== %s: %s\n' "$lib_script" "$*"; }

# Ends the script with status 1 and the reason on the standard error.
fail() {
  printf '%s: %s\n' "$lib_script" "$*" >&2
  exit 1
}

# Ends the script without its work where this machine cannot do it, with the
# reason, and status 77: CTest's code of a skipped test (SKIP_RETURN_CODE).
# Under CI=true, where everything of this platform must run, it fails instead.
skip() {
  if [ "${CI:-}" = true ]; then
    fail "cannot run here: $*"
  fi
  printf '%s: skipped: %s\n' "$lib_script" "$*" >&2
  exit 77
}

# Skips (as skip) unless every named program is installed.
need() {  # program...
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/provision-debian installs it)"
  done
}

# Skips (as skip) unless the top of the tree is the top of a git work tree:
# the script takes its files from git, not from a release archive.
need_git_tree() {  # what takes its files from git
  if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1 || [ "$(git rev-parse --show-toplevel)" != "$(pwd -P)" ]; then
    skip "$1 takes its files from git, and this is no git work tree"
  fi
}

# The CPUs this process may use: nproc honours an affinity mask such as
# taskset's; macOS has no nproc.
cpus() { nproc 2>/dev/null || getconf _NPROCESSORS_ONLN; }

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
