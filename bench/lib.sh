# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034
# Shared by the benchmark scripts; sourced, not run. Written for bash 3.2
# (macOS's) as well: no negative array subscripts, nproc only where it exists,
# no realpath, and no expansion of an array that may be empty (bash before
# 4.4 takes that for an unbound variable under `set -u`).
#
# BUILD is the build directory (first argument of each script, default
# "build" at the top of the repository); DIVUROZ and HELPERS are derived
# from it, as absolute paths.

# absolute PATH: PATH made absolute from the top of the repository, without
# resolving links and without requiring that it exists.
absolute() {
  case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s/%s\n' "$BENCH_ROOT" "${1#./}" ;;
  esac
}

# bench_setup BUILD_DIR DEFAULT_ROUNDS HELPER...: sets BUILD, DIVUROZ,
# HELPERS, BASELINE, ROUNDS, CORES and the CPU of the runs (pinned), and
# checks that divuroz and the named helpers are built and hyperfine is
# installed. Exits 2 (the benchmark cannot run) if not.
bench_setup() {
  BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  BUILD=$(absolute "$1")
  DIVUROZ=$BUILD/divuroz
  HELPERS=$BUILD/bench
  ROUNDS=${BENCH_ROUNDS:-$2}
  case $ROUNDS in
    '' | *[!0-9]* | 0) echo "BENCH_ROUNDS must be a whole number of at least 1, not '$ROUNDS'" >&2; exit 2 ;;
  esac
  shift 2
  local f
  for f in "$DIVUROZ" "$@"; do
    case $f in /*) ;; *) f=$HELPERS/$f ;; esac
    if [ ! -x "$f" ]; then
      echo "missing $f: build first (bench/run.sh, or cmake -S . -B build -DDIVUROZ_BENCH=ON && cmake --build build)" >&2
      exit 2
    fi
  done
  # BENCH_BASELINE names another build directory (an older version of the
  # tool, say) whose divuroz is measured in the same rounds as this one, so
  # that before and after are side by side in one run.
  BASELINE=
  if [ -n "${BENCH_BASELINE:-}" ]; then
    BASELINE=$(absolute "$BENCH_BASELINE")
    [ -x "$BASELINE/divuroz" ] || { echo "missing $BASELINE/divuroz (BENCH_BASELINE)" >&2; exit 2; }
  fi
  command -v hyperfine >/dev/null || { echo "hyperfine is not installed (scripts/provision-debian; brew install hyperfine)" >&2; exit 2; }
  # The CPUs this process may use: nproc honours taskset; macOS has no nproc.
  CORES=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN)
  pin_setup
  VALGRIND=$(command -v valgrind || true)
}

# pin_setup: CPU is the CPU that every timed command and its daemon run on
# (BENCH_CPU, default the last one), or empty for no pinning: BENCH_CPU=none,
# or no taskset (a Mac). PINNING says which, for the output.
pin_setup() {
  CPU=${BENCH_CPU:-$((CORES - 1))}
  if [ "$CPU" = none ]; then
    CPU=
    PINNING="unpinned (BENCH_CPU=none)"
  elif ! command -v taskset >/dev/null; then
    CPU=
    PINNING="unpinned (no taskset here)"
  else
    PINNING="pinned to CPU $CPU"
  fi
}

# pinned COMMAND [ARG...]: runs COMMAND on the benchmark's CPU.
pinned() {
  if [ -n "$CPU" ]; then taskset -c "$CPU" "$@"; else "$@"; fi
}

# ---- inside a private mount and network namespace (show.sh, set.sh)

# bench_namespace SCRIPT TOOL...: unless already inside, checks for root and
# the tools and runs SCRIPT again with BUILD inside `unshare --mount --net`;
# inside, puts a tmpfs over /run (so /var/run/wireguard is private to the run
# and empty), brings up the namespace's own loopback device, and makes the
# scratch directory TMP and the list PIDS of processes to stop on exit.
bench_namespace() {
  local script=$1 tool
  shift
  if [ "${DIVUROZ_BENCH_NAMESPACE:-}" != "$$" ]; then
    [ "$(uname -s)" = Linux ] || { echo "$(basename "$script") needs Linux (network namespaces)" >&2; exit 2; }
    [ "$(id -u)" -eq 0 ] || { echo "$(basename "$script") must run as root (it makes namespaces)" >&2; exit 2; }
    for tool in unshare ip "$@"; do
      command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/provision-debian)" >&2; exit 2; }
    done
    # exec keeps the process id, which marks the second start as the inner one.
    export DIVUROZ_BENCH_NAMESPACE=$$
    exec unshare --mount --net --propagation private -- bash "$script" "$BUILD"
  fi
  mount -t tmpfs -o mode=0755 tmpfs /run
  # /var/run is a link to /run on Debian; elsewhere it gets a tmpfs too.
  if [ "$(cd /var/run && pwd -P)" != /run ]; then mount -t tmpfs -o mode=0755 tmpfs /var/run; fi
  mkdir -p /var/run/wireguard
  ip link set lo up
  SOCKETS=/var/run/wireguard
  TMP=$(mktemp -d)
  PIDS=()
  trap bench_cleanup EXIT
  trap 'exit 130' INT TERM
}

# Stops every process started with start_pinned, by its pid, and removes TMP.
bench_cleanup() {
  local pid
  for pid in ${PIDS[@]+"${PIDS[@]}"}; do kill "$pid" 2>/dev/null || true; done
  for pid in ${PIDS[@]+"${PIDS[@]}"}; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$TMP"
}

# start_pinned LOG COMMAND [ARG...]: starts COMMAND in the background on the
# benchmark's CPU, its output to LOG, and keeps its pid (taskset execs the
# command, so the pid is the command's own) in PIDS and LAST_PID.
start_pinned() {
  local log=$1
  shift
  if [ -n "$CPU" ]; then
    taskset -c "$CPU" "$@" >"$log" 2>&1 &
  else
    "$@" >"$log" 2>&1 &
  fi
  LAST_PID=$!
  PIDS+=("$LAST_PID")
}

# forget_pid PID: takes PID, a process that has been waited for, out of PIDS.
forget_pid() {
  local pid kept=()
  for pid in ${PIDS[@]+"${PIDS[@]}"}; do [ "$pid" = "$1" ] || kept+=("$pid"); done
  PIDS=(${kept[@]+"${kept[@]}"})
}

# wait_socket PATH PID LOG: until PATH is a socket, while PID lives (10 s).
wait_socket() {
  local _
  for _ in $(seq 200); do
    [ -S "$1" ] && return 0
    if ! kill -0 "$2" 2>/dev/null; then
      echo "the daemon for $1 has exited:" >&2
      cat "$3" >&2
      exit 1
    fi
    sleep 0.05
  done
  echo "no socket at $1 after 10 s" >&2
  exit 1
}

# start_wireguard NAME: a wireguard-go daemon for the interface NAME, in the
# foreground (stopped by its pid), on the benchmark's CPU.
start_wireguard() {
  start_pinned "$TMP/wireguard-go-$1.log" env WG_PROCESS_FOREGROUND=1 wireguard-go -f "$1"
  wait_socket "$SOCKETS/$1.sock" "$LAST_PID" "$TMP/wireguard-go-$1.log"
}

# capture_request FILE COMMAND...: FILE gets the request that COMMAND sends
# to a capturing fake daemon (the helper capture) at $SOCKETS/capture.sock;
# the benchmark cannot run if COMMAND or the capture fails. COMMAND's output
# is left in $TMP/capture-client.out.
capture_request() {
  local out=$1 pid status=0
  shift
  "$HELPERS/capture" "$SOCKETS/capture.sock" "$out" 2>"$TMP/capture.log" &
  pid=$!
  PIDS+=("$pid")
  wait_socket "$SOCKETS/capture.sock" "$pid" "$TMP/capture.log"
  "$@" >"$TMP/capture-client.out" 2>&1 || status=$?
  wait "$pid" || { echo "the capture failed: $(cat "$TMP/capture.log")" >&2; exit 1; }
  forget_pid "$pid"
  if [ "$status" -ne 0 ]; then
    echo "$* failed on the capture (status $status): $(cat "$TMP/capture-client.out")" >&2
    exit 1
  fi
}

# ---- instructions

# counted COMMAND [ARG...]: runs COMMAND under callgrind (VALGRIND, which
# bench_setup finds), which counts the instructions of the whole process,
# the dynamic loader included, and prints them on standard error ("Collected
# : N"); exits 1 if COMMAND fails. Every count runs in one fixed, small
# environment, PATH=/usr/bin:/bin alone: the C library's start-up walks
# every variable, about 30,000 instructions for the 51 of a login shell on
# the development machine, which would move every count and ratio with the
# caller's environment.
counted() {
  env -i PATH=/usr/bin:/bin "$VALGRIND" --tool=callgrind --callgrind-out-file=/dev/null --error-exitcode=1 "$@"
}

# collected_in FILE: the count of callgrind's summary saved in FILE, or nothing.
collected_in() { sed -n 's/^==[0-9]*== Collected : //p' "$1"; }

# instructions COMMAND [ARG...]: the instructions of the whole process, as
# counted prints them, standard input the caller's and standard output
# dropped; fails, saying why, if COMMAND fails or nothing was counted.
instructions() {
  local log count
  log=$(mktemp)
  if ! counted "$@" 2>"$log" >/dev/null; then
    echo "$* failed under callgrind: $(cat "$log")" >&2
    rm -f "$log"
    return 1
  fi
  count=$(collected_in "$log")
  rm -f "$log"
  [ -n "$count" ] || { echo "callgrind counted nothing for $*" >&2; return 1; }
  echo "$count"
}

# ---- timing

# side_by_side TAG RUNS WARMUP NAME COMMAND [NAME COMMAND...]: ROUNDS short
# hyperfine runs of the commands side by side (no shell), on the benchmark's
# CPU; round R leaves $TMP/TAG-R.csv and $TMP/TAG-R.txt. Several short rounds
# rather than one long one, so that a slow spell of the machine falls on all
# the commands of a round alike; verdicts take the median round. hyperfine
# runs one command's runs after the other's, so every second round takes the
# commands in the reverse order, and a spell that falls on the first half of
# a round favours each command as often.
side_by_side() {
  local tag=$1 runs=$2 warmup=$3 round forward=() reverse=()
  shift 3
  while [ $# -gt 0 ]; do
    forward=(${forward[@]+"${forward[@]}"} -n "$1" "$2")
    reverse=(-n "$1" "$2" ${reverse[@]+"${reverse[@]}"})
    shift 2
  done
  for round in $(seq 1 "$ROUNDS"); do
    if [ $((round % 2)) -eq 1 ]; then set -- "${forward[@]}"; else set -- "${reverse[@]}"; fi
    pinned hyperfine -N --style basic --warmup "$warmup" --runs "$runs" \
      --export-csv "$TMP/$tag-$round.csv" "$@" >"$TMP/$tag-$round.txt" 2>&1 || {
      echo "hyperfine failed in round $round:" >&2
      cat "$TMP/$tag-$round.txt" >&2
      return 1
    }
  done
}

# round_median TAG ROUND NAME: the median time in seconds of NAME in a round.
round_median() { csv_field "$TMP/$1-$2.csv" "$3" median; }

# last_round_summary TAG: hyperfine's own lines on time and range of the last
# round, indented.
last_round_summary() {
  echo "(hyperfine's own summary of the last round:)"
  grep -E '^(Benchmark|  Time|  Range)' "$TMP/$1-$ROUNDS.txt" | sed 's/^/  /'
}

# csv_field FILE NAME FIELD: one field (mean, median, stddev, min, max; in
# seconds) of the command named NAME in a hyperfine CSV export.
csv_field() {
  awk -F, -v name="$2" -v field="$3" '
    NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
    $col["command"] == name { print $col[field]; found = 1 }
    END { if (!found) exit 1 }' "$1"
}

# verdict LABEL RATIO GOAL [NOTE]: a PASS or MISS line for RATIO <= GOAL.
verdict() {
  awk -v label="$1" -v r="$2" -v goal="$3" -v note="${4:-}" 'BEGIN {
    printf "%s %s: %.3fx (goal <= %.2fx)%s\n", (r <= goal ? "PASS" : "MISS"), label, r, goal, note }'
}

# info_ratio LABEL RATIO [NOTE]: an INFO line for a ratio without a verdict.
info_ratio() {
  awk -v label="$1" -v r="$2" -v note="${3:-}" 'BEGIN { printf "INFO %s: %.3fx%s\n", label, r, note }'
}

# ms SECONDS: the value in milliseconds, three decimals.
ms() { awk -v s="$1" 'BEGIN { printf "%.3f ms", s * 1000 }'; }

# ratio A B: A / B.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", a / b }'; }

# median of the arguments.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# spread VALUES...: "rounds: N, lowest X, highest Y" of per-round ratios.
spread() { printf '%s\n' "$@" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "rounds: %d, lowest %.3f, highest %.3f", NR, lo, hi }'; }

# ms_range SECONDS...: "LOW-HIGH ms" of the values.
ms_range() { printf '%s\n' "$@" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.1f-%.1f ms", lo * 1000, hi * 1000 }'; }
