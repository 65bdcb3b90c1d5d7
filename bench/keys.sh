#!/usr/bin/env bash
# Whole-process cost of `divuroz genkey` and `divuroz pubkey` against a minimal
# C program that writes one 45-byte line (minimal45). Goal: each at most 1.1
# times the minimal program.
#
# usage: bench/keys.sh [BUILD_DIR]    (default: build)
# environment: BENCH_ROUNDS (15), BENCH_RUNS (300), BENCH_WARMUP (30),
#              BENCH_CPU (the CPU that hyperfine and the commands are pinned
#              to with taskset; default the last one; "none" for no pinning)
#
# hyperfine (1.15 in Debian 12) gives every command /dev/null as standard
# input, so pubkey reads its key through `stdinfrom FILE PROGRAM`, a static
# helper that opens the file on standard input and execs the program. The
# helper's own cost is measured as `stdinfrom FILE minimal45` minus
# `minimal45` and taken out of the pubkey time.
#
# Each round is one short hyperfine run of all four commands side by side; the
# ratios are of median times, and the verdict uses the median ratio over the
# rounds, which keeps a burst of load elsewhere on the machine from deciding it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_setup "${1:-build}" 15
runs=${BENCH_RUNS:-300}
warmup=${BENCH_WARMUP:-30}
pin=()
cpu=${BENCH_CPU:-$(($(nproc) - 1))}
[ "$cpu" != none ] && pin=(taskset -c "$cpu")

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A key file, and a check that both commands work before timing them.
"$DIVUROZ" genkey >"$tmp/private.key"
[ "$(wc -c <"$tmp/private.key")" -eq 45 ] || { echo "genkey did not print 45 bytes" >&2; exit 1; }
"$HELPERS/stdinfrom" "$tmp/private.key" "$DIVUROZ" pubkey >"$tmp/public.key"
[ "$(wc -c <"$tmp/public.key")" -eq 45 ] || { echo "pubkey did not print 45 bytes" >&2; exit 1; }

echo "== key commands: $(nproc) cores, pinned to CPU $cpu, $runs runs x $ROUNDS rounds, $DIVUROZ"
gen_ratios=() pub_ratios=()
for round in $(seq 1 "$ROUNDS"); do
  csv=$tmp/keys-$round.csv
  "${pin[@]}" hyperfine -N --style basic --warmup "$warmup" --runs "$runs" --export-csv "$csv" \
    -n minimal45 "$HELPERS/minimal45" \
    -n genkey "$DIVUROZ genkey" \
    -n stdinfrom-minimal45 "$HELPERS/stdinfrom $tmp/private.key $HELPERS/minimal45" \
    -n stdinfrom-pubkey "$HELPERS/stdinfrom $tmp/private.key $DIVUROZ pubkey" >"$tmp/hyperfine-$round.txt" 2>&1
  m=$(csv_field "$csv" minimal45 median)
  g=$(csv_field "$csv" genkey median)
  sm=$(csv_field "$csv" stdinfrom-minimal45 median)
  sp=$(csv_field "$csv" stdinfrom-pubkey median)
  wrapper=$(awk -v a="$sm" -v b="$m" 'BEGIN { print a - b }')
  p=$(awk -v a="$sp" -v w="$wrapper" 'BEGIN { print a - w }')
  gen_ratios+=("$(ratio "$g" "$m")")
  pub_ratios+=("$(ratio "$p" "$m")")
  printf 'round %d (medians): minimal45 %s, genkey %s, pubkey %s (stdinfrom %s taken out); genkey/minimal %.3f, pubkey/minimal %.3f\n' \
    "$round" "$(ms "$m")" "$(ms "$g")" "$(ms "$p")" "$(ms "$wrapper")" "${gen_ratios[-1]}" "${pub_ratios[-1]}"
done
echo "(hyperfine's own summary of the last round:)"
sed -n '/^Benchmark 1/,$p' "$tmp/hyperfine-$ROUNDS.txt" | grep -E '^(Benchmark|  Time|  Range)' | sed 's/^/  /'
echo "genkey/minimal45 $(spread "${gen_ratios[@]}")"
echo "pubkey/minimal45 $(spread "${pub_ratios[@]}")"
verdict "genkey vs minimal45" "$(median "${gen_ratios[@]}")" 1.10
verdict "pubkey vs minimal45" "$(median "${pub_ratios[@]}")" 1.10
