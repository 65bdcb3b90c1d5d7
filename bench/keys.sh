#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole-process cost of `divuroz genkey` and `divuroz pubkey` against a minimal
# C program that writes one 45-byte line (minimal45). Goal: each at most 1.1
# times the minimal program.
#
# usage: bench/keys.sh [BUILD_DIR]    (default: build)
# environment: BENCH_ROUNDS (15), BENCH_RUNS (300), BENCH_WARMUP (30),
#              BENCH_CPU (the CPU that hyperfine and the commands are pinned
#              to with taskset; default the last one; "none" for no pinning;
#              where there is no taskset, a Mac, nothing is pinned and the
#              output says so)
#
# Runs on Linux and on a Mac (bash 3.2 there), as any user.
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
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
bench_setup "${1:-build}" 15 minimal45 stdinfrom
runs=${BENCH_RUNS:-300}
warmup=${BENCH_WARMUP:-30}

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# A key file, and a check that both commands work before timing them.
"$DIVUROZ" genkey >"$TMP/private.key"
[ "$(($(wc -c <"$TMP/private.key")))" -eq 45 ] || { echo "genkey did not print 45 bytes" >&2; exit 1; }
"$HELPERS/stdinfrom" "$TMP/private.key" "$DIVUROZ" pubkey >"$TMP/public.key"
[ "$(($(wc -c <"$TMP/public.key")))" -eq 45 ] || { echo "pubkey did not print 45 bytes" >&2; exit 1; }

echo "== key commands: $CORES cores, $PINNING, $runs runs x $ROUNDS rounds, $DIVUROZ"
[ -n "$CPU" ] || echo "INFO key commands: $PINNING"
side_by_side keys "$runs" "$warmup" \
  minimal45 "$HELPERS/minimal45" \
  genkey "$DIVUROZ genkey" \
  stdinfrom-minimal45 "$HELPERS/stdinfrom $TMP/private.key $HELPERS/minimal45" \
  stdinfrom-pubkey "$HELPERS/stdinfrom $TMP/private.key $DIVUROZ pubkey"
gen_ratios=() pub_ratios=()
for round in $(seq 1 "$ROUNDS"); do
  m=$(round_median keys "$round" minimal45)
  g=$(round_median keys "$round" genkey)
  sm=$(round_median keys "$round" stdinfrom-minimal45)
  sp=$(round_median keys "$round" stdinfrom-pubkey)
  wrapper=$(awk -v a="$sm" -v b="$m" 'BEGIN { print a - b }')
  p=$(awk -v a="$sp" -v w="$wrapper" 'BEGIN { print a - w }')
  gen=$(ratio "$g" "$m")
  pub=$(ratio "$p" "$m")
  gen_ratios+=("$gen")
  pub_ratios+=("$pub")
  printf 'round %d (medians): minimal45 %s, genkey %s, pubkey %s (stdinfrom %s taken out); genkey/minimal %.3f, pubkey/minimal %.3f\n' \
    "$round" "$(ms "$m")" "$(ms "$g")" "$(ms "$p")" "$(ms "$wrapper")" "$gen" "$pub"
done
last_round_summary keys
echo "genkey/minimal45 $(spread "${gen_ratios[@]}")"
echo "pubkey/minimal45 $(spread "${pub_ratios[@]}")"
verdict "genkey vs minimal45" "$(median "${gen_ratios[@]}")" 1.10
verdict "pubkey vs minimal45" "$(median "${pub_ratios[@]}")" 1.10
