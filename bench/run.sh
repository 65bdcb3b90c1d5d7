#!/usr/bin/env bash
# Runs every benchmark of this directory: installs what they need if it is
# missing (Debian 12, as root), configures and builds the tool and the helpers
# where needed, then runs keys.sh and show.sh and repeats their verdicts.
# A missed goal is reported as MISS and does not fail the run; a benchmark
# that cannot run does.
#
# usage: bench/run.sh [BUILD_DIR]    (default: build)
# environment: as keys.sh and show.sh; BENCH_BASELINE=DIR also measures the
#   divuroz of another build directory beside this one (show.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v make >/dev/null || need+=(make)
command -v cc >/dev/null || need+=(gcc)
command -v c++ >/dev/null || need+=(g++)
[ -e /usr/include/sodium.h ] || need+=(libsodium-dev)
command -v hyperfine >/dev/null || need+=(hyperfine)
command -v wireguard-go >/dev/null || need+=(wireguard-go)
command -v ip >/dev/null || need+=(iproute2)
{ command -v unshare && command -v taskset; } >/dev/null || need+=(util-linux)
if [ "${BENCH_INSTRUCTIONS:-}" = 1 ]; then command -v valgrind >/dev/null || need+=(valgrind); fi
if [ ${#need[@]} -gt 0 ]; then
  echo "== installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

echo "== building in $build"
cmake -S . -B "$build" -DDIVUROZ_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target divuroz minimal45 rawget fakestream peakrss stdinfrom parsemem >/dev/null
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
echo "   build type ${build_type:-none}, $(nproc) cores, $(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -n 1)"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
bench/keys.sh "$build" | tee -a "$log"
bench/show.sh "$build" | tee -a "$log"
echo "== summary"
grep -E '^(PASS|MISS|SKIP) ' "$log"
