#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# `divuroz set` with 10, 1,000 and 10,000 other sockets in the socket
# directory: what each further entry costs the lookup.
#
# The other sockets (wg1.sock, wg2.sock, ...: bound and closed again by the
# helper sockets, so each is a socket entry that no one serves) sit beside
# the capturing fake daemon's capture.sock, which `divuroz set capture ...`
# looks up and sends its request to. Callgrind counts the instructions of
# each whole process (lib.sh's `counted`), a figure that does not move from
# run to run; the cost of a further entry is the difference between the
# counts at 10,000 and at 10 others, over the 9,990 entries between them.
# Goal: at most LOOKUP_GOAL instructions a further entry.
#
# usage: bench/lookup.sh [BUILD_DIR]    (default: build; must be run as root)
#
# Everything runs in a private mount and network namespace (unshare) with a
# tmpfs over /run and only a loopback device; the private key is a fresh one
# in the run's scratch directory, and nothing is sent but to the capture.
set -euo pipefail

# Reading an entry, comparing its name's first bytes and stepping on: a
# lookup that keeps and sorts every name costs about 700.
LOOKUP_GOAL=150

# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
bench_setup "${1:-build}" 1 capture sockets
bench_namespace "$0" valgrind

# ---- inside the namespaces
umask 077
"$DIVUROZ" genkey >"$TMP/private.key"
"$DIVUROZ" genkey >"$TMP/gateway-private.key"
gateway=$("$DIVUROZ" pubkey <"$TMP/gateway-private.key")
[ -n "$VALGRIND" ] || { echo "valgrind is not installed (scripts/provision-debian)" >&2; exit 2; }

echo "== set among other sockets: $DIVUROZ"
counts=
for others in 10 1000 10000; do
  rm -f "$SOCKETS"/wg*.sock
  "$HELPERS/sockets" "$SOCKETS" wg "$others"
  capture_request "$TMP/request" counted "$DIVUROZ" set capture private-key "$TMP/private.key" peer "$gateway" \
    endpoint 192.0.2.1:51820 allowed-ips 198.51.100.0/24 persistent-keepalive 25
  count=$(collected_in "$TMP/capture-client.out")
  [ -n "$count" ] || { echo "callgrind counted nothing with $others other sockets" >&2; exit 1; }
  echo "  $others other sockets: $count instructions"
  counts="$counts $count"
done
# shellcheck disable=SC2086 # the three counts, split on purpose
set -- $counts
awk -v few="$1" -v some="$2" -v many="$3" -v goal="$LOOKUP_GOAL" 'BEGIN {
  each = (many - few) / 9990
  printf "%s set, lookup among 10,000 other sockets: %.1f instructions a further entry (goal <= %d;" \
    " %d at 10, %d at 1,000, %d at 10,000)\n", (each <= goal ? "PASS" : "MISS"), each, goal, few, some, many }'
