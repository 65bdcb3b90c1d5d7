#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# Whole-process cost of `divuroz genkey` and `divuroz pubkey` against their
# limit programs: minimal45, a C program that writes one 45-byte line, and
# limpub, a C program that reads the key line, does one X25519 base-point
# multiplication with the same static libsodium and writes the 45-byte public
# key line (its output must be pubkey's, or the benchmark cannot run).
#
# Verdicts: the instructions of the whole processes (callgrind, the dynamic
# loader included, in the fixed environment of lib.sh's `counted`), which do
# not move from run to run: genkey at most GENKEY_GOAL times minimal45,
# pubkey at most PUBKEY_GOAL times limpub. Where there is no valgrind (a Mac),
# the timed ratios are the verdicts instead, against TIMED_GOAL, and the
# output says so; elsewhere they are INFO lines.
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
# input, so pubkey and limpub read the key through `stdinfrom FILE PROGRAM`,
# a static helper that opens the file on standard input and execs the
# program. The helper's own cost is measured as `stdinfrom FILE minimal45`
# minus `minimal45` and taken out of their times.
#
# Each round is one short hyperfine run of all five commands side by side;
# the ratios are of median times, and the median ratio over the rounds is
# taken, which keeps a burst of load elsewhere on the machine from deciding it.
set -euo pipefail

# The goals on instructions. They leave room for the two or three calls that
# the process's set-up may still gain (about 700 instructions an import).
GENKEY_GOAL=1.28
PUBKEY_GOAL=1.09
# The goal of the timed ratios, where they are the verdicts.
TIMED_GOAL=1.10

# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
bench_setup "${1:-build}" 15 minimal45 limpub stdinfrom
runs=${BENCH_RUNS:-300}
warmup=${BENCH_WARMUP:-30}

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# A key file, and a check that both commands work before timing them, and
# that limpub computes what pubkey does.
"$DIVUROZ" genkey >"$TMP/private.key"
[ "$(($(wc -c <"$TMP/private.key")))" -eq 45 ] || { echo "genkey did not print 45 bytes" >&2; exit 1; }
"$HELPERS/stdinfrom" "$TMP/private.key" "$DIVUROZ" pubkey >"$TMP/public.key"
[ "$(($(wc -c <"$TMP/public.key")))" -eq 45 ] || { echo "pubkey did not print 45 bytes" >&2; exit 1; }
"$HELPERS/stdinfrom" "$TMP/private.key" "$HELPERS/limpub" >"$TMP/limpub.key" || { echo "limpub failed" >&2; exit 1; }
cmp -s "$TMP/public.key" "$TMP/limpub.key" || { echo "limpub and divuroz pubkey print different keys" >&2; exit 1; }

echo "== key commands: $CORES cores, $PINNING, $runs runs x $ROUNDS rounds, $DIVUROZ"
if [ -n "$VALGRIND" ]; then
  minimal_count=$(instructions "$HELPERS/minimal45") || exit 1
  genkey_count=$(instructions "$DIVUROZ" genkey) || exit 1
  limpub_count=$(instructions "$HELPERS/limpub" <"$TMP/private.key") || exit 1
  pubkey_count=$(instructions "$DIVUROZ" pubkey <"$TMP/private.key") || exit 1
  echo "instructions of the whole processes (callgrind, env -i PATH=/usr/bin:/bin): minimal45 $minimal_count," \
    "genkey $genkey_count, limpub $limpub_count, pubkey $pubkey_count"
  verdict "genkey vs minimal45, instructions" "$(ratio "$genkey_count" "$minimal_count")" "$GENKEY_GOAL" \
    " ($genkey_count against $minimal_count)"
  verdict "pubkey vs limpub, instructions" "$(ratio "$pubkey_count" "$limpub_count")" "$PUBKEY_GOAL" \
    " ($pubkey_count against $limpub_count)"
else
  echo "INFO key commands: no valgrind here, so no instruction counts: the timed ratios are the verdicts"
fi

[ -n "$CPU" ] || echo "INFO key commands: $PINNING"
side_by_side keys "$runs" "$warmup" \
  minimal45 "$HELPERS/minimal45" \
  genkey "$DIVUROZ genkey" \
  stdinfrom-minimal45 "$HELPERS/stdinfrom $TMP/private.key $HELPERS/minimal45" \
  stdinfrom-limpub "$HELPERS/stdinfrom $TMP/private.key $HELPERS/limpub" \
  stdinfrom-pubkey "$HELPERS/stdinfrom $TMP/private.key $DIVUROZ pubkey"
gen_ratios=() pub_ratios=() lim_ratios=()
for round in $(seq 1 "$ROUNDS"); do
  m=$(round_median keys "$round" minimal45)
  g=$(round_median keys "$round" genkey)
  sm=$(round_median keys "$round" stdinfrom-minimal45)
  sl=$(round_median keys "$round" stdinfrom-limpub)
  sp=$(round_median keys "$round" stdinfrom-pubkey)
  wrapper=$(awk -v a="$sm" -v b="$m" 'BEGIN { print a - b }')
  l=$(awk -v a="$sl" -v w="$wrapper" 'BEGIN { print a - w }')
  p=$(awk -v a="$sp" -v w="$wrapper" 'BEGIN { print a - w }')
  gen=$(ratio "$g" "$m")
  pub=$(ratio "$p" "$m")
  lim=$(ratio "$p" "$l")
  gen_ratios+=("$gen")
  pub_ratios+=("$pub")
  lim_ratios+=("$lim")
  printf 'round %d (medians): minimal45 %s, genkey %s, limpub %s, pubkey %s (stdinfrom %s taken out);' \
    "$round" "$(ms "$m")" "$(ms "$g")" "$(ms "$l")" "$(ms "$p")" "$(ms "$wrapper")"
  printf ' genkey/minimal45 %.3f, pubkey/limpub %.3f, pubkey/minimal45 %.3f\n' "$gen" "$lim" "$pub"
done
last_round_summary keys
echo "genkey/minimal45 $(spread "${gen_ratios[@]}")"
echo "pubkey/limpub $(spread "${lim_ratios[@]}")"
echo "pubkey/minimal45 $(spread "${pub_ratios[@]}")"
if [ -n "$VALGRIND" ]; then
  info_ratio "genkey vs minimal45, timed" "$(median "${gen_ratios[@]}")"
  info_ratio "pubkey vs limpub, timed" "$(median "${lim_ratios[@]}")"
else
  verdict "genkey vs minimal45, timed" "$(median "${gen_ratios[@]}")" "$TIMED_GOAL"
  verdict "pubkey vs limpub, timed" "$(median "${lim_ratios[@]}")" "$TIMED_GOAL"
fi
