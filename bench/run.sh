#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# Runs every benchmark of this directory with what is installed (it installs
# nothing: on Debian, scripts/provision-debian installs what they need):
# configures and builds the tool and the helpers, runs keys.sh, show.sh,
# set.sh and lookup.sh, and ends with their verdicts: one PASS or MISS line per goal and an
# INFO line for each figure without a verdict. A missed goal does not fail
# the run; a benchmark that cannot run does, after the others have run (an
# ERROR line names it).
#
# On Linux (as root, for the namespaces) it runs all four; elsewhere (a Mac)
# keys.sh alone, since the others need Linux network namespaces.
#
# usage: bench/run.sh [BUILD_DIR]    (default: build)
# environment: as keys.sh, show.sh and set.sh; BENCH_BASELINE=DIR also
#   measures the divuroz of another build directory beside this one (show.sh,
#   set.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
system=$(uname -s)

if [ "$system" = Linux ]; then
  scripts="keys show set lookup"
  tools="cmake make c++ hyperfine wireguard-go ip unshare taskset valgrind base64 od"
else
  scripts="keys"
  tools="cmake make c++ hyperfine"
fi
missing=
for tool in $tools; do command -v "$tool" >/dev/null || missing="$missing $tool"; done
if [ -n "$missing" ]; then
  echo "bench/run.sh: not installed:$missing (on Debian: scripts/provision-debian)" >&2
  exit 2
fi

jobs=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN)  # nproc honours taskset; macOS has none
if [ "$system" = Linux ]; then
  cpu=$(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -n 1)
else
  cpu=$(sysctl -n machdep.cpu.brand_string 2>/dev/null || uname -m)
fi
echo "== building in $build"
cmake -S . -B "$build" -DDIVUROZ_BENCH=ON >/dev/null
# bench_helpers: every helper that bench/CMakeLists.txt builds on this system.
cmake --build "$build" -j "$jobs" --target divuroz bench_helpers >/dev/null
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
echo "   build type ${build_type:-none}, $jobs cores, $cpu"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
for script in $scripts; do
  status=0
  "bench/$script.sh" "$build" 2>&1 | tee -a "$log" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "ERROR $script.sh could not run (exit status $status)" | tee -a "$log"
  fi
done
if [ "$system" != Linux ]; then
  echo "INFO show.sh, set.sh and lookup.sh not run: they need Linux network namespaces" | tee -a "$log"
fi
echo "== summary"
grep -E '^(PASS|MISS|INFO|ERROR) ' "$log" || true
if grep -q '^ERROR ' "$log"; then exit 1; fi
