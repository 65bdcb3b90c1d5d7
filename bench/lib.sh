# shellcheck shell=bash disable=SC2034
# Shared by the benchmark scripts; sourced, not run.
# BUILD is the build directory (first argument of each script, default
# "build" at the top of the repository); DIVUROZ and HELPERS are derived
# from it, as absolute paths.

bench_setup() {
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  BUILD=$(cd "$root" && realpath -m "${1:-build}")
  DIVUROZ=$BUILD/divuroz
  HELPERS=$BUILD/bench
  local f
  for f in "$DIVUROZ" "$HELPERS/minimal45" "$HELPERS/rawget" "$HELPERS/fakestream" \
           "$HELPERS/peakrss" "$HELPERS/stdinfrom" "$HELPERS/parsemem"; do
    if [ ! -x "$f" ]; then
      echo "missing $f: build first (bench/run.sh, or cmake -S . -B build -DDIVUROZ_BENCH=ON && cmake --build build)" >&2
      exit 2
    fi
  done
  # BENCH_BASELINE names another build directory (an older version of the
  # tool, say) whose divuroz is measured in the same rounds as this one, so
  # that before and after are side by side in one run. Its parsemem is used
  # where it has one.
  BASELINE=
  if [ -n "${BENCH_BASELINE:-}" ]; then
    BASELINE=$(cd "$root" && realpath -m "$BENCH_BASELINE")
    [ -x "$BASELINE/divuroz" ] || { echo "missing $BASELINE/divuroz (BENCH_BASELINE)" >&2; exit 2; }
  fi
  command -v hyperfine >/dev/null || { echo "hyperfine is not installed" >&2; exit 2; }
  # Each comparison is made of several short hyperfine rounds rather than one
  # long one, so that a slow spell of the machine (other work on it) falls on
  # all the commands of a round alike; the verdict takes the median round.
  ROUNDS=${BENCH_ROUNDS:-${2:-5}}
}

# csv_field FILE NAME FIELD: one field (mean, median, stddev, min, max; in
# seconds) of the command named NAME in a hyperfine CSV export.
csv_field() {
  awk -F, -v name="$2" -v field="$3" '
    NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
    $col["command"] == name { print $col[field]; found = 1 }
    END { if (!found) exit 1 }' "$1"
}

# verdict LABEL RATIO GOAL: prints a PASS or MISS line for RATIO <= GOAL.
verdict() {
  awk -v label="$1" -v r="$2" -v goal="$3" 'BEGIN {
    printf "%s %s: %.3fx (goal <= %.2fx)\n", (r <= goal ? "PASS" : "MISS"), label, r, goal }'
}

# ms SECONDS: the value in milliseconds, three decimals.
ms() { awk -v s="$1" 'BEGIN { printf "%.3f ms", s * 1000 }'; }

# ratio A B: A / B.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", a / b }'; }

# median of the arguments.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# spread VALUES...: "lowest X, highest Y" of the per-round ratios.
spread() { printf '%s\n' "$@" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "rounds: %d, lowest %.3f, highest %.3f\n", NR, lo, hi }'; }
