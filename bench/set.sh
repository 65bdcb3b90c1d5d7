#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# `divuroz set` against a raw writer (`rawget --send`: connect, send the
# nine-line set request from a file, read the answer up to its empty line).
#
# First a fake daemon (capture) records the request of `divuroz set` and that
# of the raw writer, and the two must be the same bytes: otherwise the two
# would not be doing the same work and the benchmark cannot run. Against the
# capture, callgrind then counts the instructions of each whole process (the
# dynamic loader included, in the fixed environment of lib.sh's `counted`),
# a figure that does not move from run to run. Goal: set at most SET_GOAL
# times the raw writer.
#
# Then both are timed on a wireguard-go interface of its own (the request
# replaces every peer, so it gets an interface that no other benchmark
# reads), writer and daemon on one CPU: the median over the rounds of the
# ratio of median times, an INFO line.
#
# usage: bench/set.sh [BUILD_DIR]    (default: build; must be run as root)
# environment: BENCH_ROUNDS (15 hyperfine rounds), BENCH_RUNS (100 runs a
#   command and round), BENCH_WARMUP (10), BENCH_CPU (the CPU of the timed
#   commands and the daemon, default the last one; "none" for no pinning),
#   BENCH_BASELINE (another build directory whose divuroz runs in the same
#   rounds as "before")
#
# Everything runs in a private mount and network namespace (unshare) with a
# tmpfs over /run and only a loopback device. The private key is a fresh one
# in the run's scratch directory; the endpoint and the allowed network are
# in documentation ranges, and the interface's device stays down, so the
# daemon sends nothing.
set -euo pipefail

# The goal on instructions; it leaves room for the two or three calls that
# the process's set-up may still gain (about 700 instructions an import).
SET_GOAL=1.30

# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
bench_setup "${1:-build}" 15 rawget capture
bench_namespace "$0" wireguard-go valgrind base64 od

# ---- inside the namespaces
runs=${BENCH_RUNS:-100}
warmup=${BENCH_WARMUP:-10}
endpoint=192.0.2.1:51820
network=198.51.100.0/24
if [ -n "$CPU" ]; then one_cpu="writer and daemon on CPU $CPU"; else one_cpu=$PINNING; fi

# hex KEYFILE: the key of a base64 key line as 64 lower-case hex digits.
hex() { base64 -d <"$1" | od -An -v -tx1 | tr -d ' \n'; }

umask 077
"$DIVUROZ" genkey >"$TMP/private.key"
"$DIVUROZ" genkey >"$TMP/gateway-private.key"
"$DIVUROZ" pubkey <"$TMP/gateway-private.key" >"$TMP/gateway.pub"
gateway=$(cat "$TMP/gateway.pub")
# What `divuroz set` sends, written out by hand: the raw writer's request.
printf 'set=1\nprivate_key=%s\nreplace_peers=true\npublic_key=%s\nendpoint=%s\npersistent_keepalive_interval=25\nreplace_allowed_ips=true\nallowed_ip=%s\n\n' \
  "$(hex "$TMP/private.key")" "$(hex "$TMP/gateway.pub")" "$endpoint" "$network" >"$TMP/request"

# set_args NAME: SET_ARGS gets the arguments of `divuroz set` for the
# interface NAME.
set_args() {
  SET_ARGS=(set "$1" private-key "$TMP/private.key" peer "$gateway" endpoint "$endpoint" allowed-ips "$network"
    persistent-keepalive 25)
}

echo "== set: $CORES cores, $PINNING, $ROUNDS rounds of $runs runs, $DIVUROZ"
echo "-- the two requests, captured"
set_args capture
capture_request "$TMP/request-divuroz" "$DIVUROZ" "${SET_ARGS[@]}"
capture_request "$TMP/request-raw" "$HELPERS/rawget" --send "$TMP/request" "$SOCKETS/capture.sock"
if ! cmp "$TMP/request-divuroz" "$TMP/request-raw" >&2; then
  echo "divuroz set and the raw writer send different requests (keys in the files hidden here)" >&2
  exit 1
fi
echo "  the same $(($(wc -c <"$TMP/request-raw"))) bytes, $(($(wc -l <"$TMP/request-raw"))) lines"
# The instructions of each whole process against the capture.
capture_request "$TMP/request-counted" counted "$DIVUROZ" "${SET_ARGS[@]}"
set_count=$(collected_in "$TMP/capture-client.out")
capture_request "$TMP/request-counted" counted "$HELPERS/rawget" --send "$TMP/request" "$SOCKETS/capture.sock"
raw_count=$(collected_in "$TMP/capture-client.out")
if [ -z "$set_count" ] || [ -z "$raw_count" ]; then
  echo "callgrind counted nothing against the capture" >&2
  exit 1
fi
echo "instructions of the whole processes against the capture (callgrind, env -i PATH=/usr/bin:/bin):" \
  "divuroz set $set_count, raw writer $raw_count"
verdict "set vs raw writer, instructions" "$(ratio "$set_count" "$raw_count")" "$SET_GOAL" \
  " ($set_count against $raw_count)"

echo "-- wireguard-go, $one_cpu"
start_wireguard benchset
set_args benchset
out=$("$DIVUROZ" "${SET_ARGS[@]}" 2>&1) || { echo "divuroz set failed on the daemon: $out" >&2; exit 1; }
[ -z "$out" ] || { echo "divuroz set printed: $out" >&2; exit 1; }
answer=$("$HELPERS/rawget" --send "$TMP/request" --print "$SOCKETS/benchset.sock")
[ "$answer" = errno=0 ] || { echo "the daemon refused the raw writer's request: $answer" >&2; exit 1; }
"$HELPERS/rawget" --print "$SOCKETS/benchset.sock" >"$TMP/get-reply"
if [ "$(grep -c '^public_key=' "$TMP/get-reply" || true)" -ne 1 ] ||
  ! grep -qx "public_key=$(hex "$TMP/gateway.pub")" "$TMP/get-reply" ||
  ! grep -qx "endpoint=$endpoint" "$TMP/get-reply" || ! grep -qx "allowed_ip=$network" "$TMP/get-reply"; then
  echo "the daemon does not hold the one peer that was set" >&2
  exit 1
fi
echo "  the daemon holds the one peer: $(grep -c . "$TMP/get-reply") lines in its get reply"

if [ -n "$BASELINE" ]; then
  side_by_side set "$runs" "$warmup" set "$DIVUROZ ${SET_ARGS[*]}" \
    before "$BASELINE/divuroz ${SET_ARGS[*]}" raw "$HELPERS/rawget --send $TMP/request $SOCKETS/benchset.sock"
else
  side_by_side set "$runs" "$warmup" set "$DIVUROZ ${SET_ARGS[*]}" \
    raw "$HELPERS/rawget --send $TMP/request $SOCKETS/benchset.sock"
fi
ratios=() before=()
for round in $(seq 1 "$ROUNDS"); do
  s=$(round_median set "$round" set)
  r=$(round_median set "$round" raw)
  value=$(ratio "$s" "$r")
  ratios+=("$value")
  printf 'round %d (medians): divuroz set %s, raw writer %s, ratio %.3f' "$round" "$(ms "$s")" "$(ms "$r")" "$value"
  if [ -n "$BASELINE" ]; then
    b=$(round_median set "$round" before)
    value=$(ratio "$b" "$r")
    before+=("$value")
    printf '; before %s, ratio %.3f' "$(ms "$b")" "$value"
  fi
  printf '\n'
done
last_round_summary set
echo "set/raw writer $(spread "${ratios[@]}")"
if [ -n "$BASELINE" ]; then echo "before/raw writer $(spread "${before[@]}"), median $(median "${before[@]}")"; fi
info_ratio "set vs raw writer, wireguard-go ($one_cpu), timed" "$(median "${ratios[@]}")"
