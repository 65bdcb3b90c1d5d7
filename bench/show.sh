#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# `divuroz show` and its reply parser:
#   (a) show against the floor of a raw reader (rawget: connect, send the get
#       request, read the reply into a 64 KiB buffer, parse nothing) on
#       wireguard-go with 10,000 peers; goal: at most 1.05 times rawget;
#   (b) the same on fakestream with a reply of at least 100 MiB: a timed
#       ratio with its spread, printed as information (INFO), no verdict;
#   beside (a) and (b), the instructions of the two whole processes (INFO);
#   (c) peak memory (max RSS) of show at a 1 MiB and a 100 MiB fakestream
#       reply; goal: a difference under 1 MiB;
#   (d) the instructions of the reply parser alone (parsemem, the reply in
#       memory, counted by valgrind's callgrind) per byte of (b)'s reply;
#       goal: no more than PARSER_GOAL_PER_BYTE below, aim: 20 % fewer. The
#       same for (a)'s reply, and the parser's speed from memory, are INFO.
# Timed commands and their daemon run on one CPU (taskset): with the reader
# and the daemon on two, the host's placement of the two vCPUs decides the
# raw reader's time more than anything measured.
#
# usage: bench/show.sh [BUILD_DIR]    (default: build; must be run as root)
# environment: BENCH_ROUNDS (5 hyperfine rounds per comparison; a verdict
#   uses the median ratio of median times), BENCH_PEERS (10000, at most
#   65536, wireguard-go's limit), BENCH_BIG
#   (100M), BENCH_SMALL (1M), BENCH_CPU (the CPU of the timed commands and
#   their daemon, default the last one, "none" for no pinning),
#   BENCH_PROFILE=1 (also record one `divuroz show` of the large reply with
#   perf and print the functions that take the most time), BENCH_BASELINE
#   (another build directory: its divuroz runs in the same hyperfine rounds
#   as "before", and its bench/parsemem, if it has the entry points that (d)
#   counts, is timed and counted beside this one's)
#
# Everything runs in a private mount and network namespace (unshare) with a
# tmpfs over /run, so the machine's own /var/run/wireguard is never seen or
# touched, and only a loopback device that exists in the namespace alone.
# Peer endpoints and networks are in documentation ranges; the interface has
# no private key and its device stays down, so the daemon sends nothing.
set -euo pipefail

# The goal of (d): the parser's instructions per byte of the 100 MiB
# fakestream reply at the commit named (369,608,441 for its 104,857,897
# bytes: 3.524851, rounded up; 3.91972 before the integer, network and IPv4
# checks took fewer steps and a line's marks were found by bsf written out,
# at c55226a; 4.15383 at ce1e94c), for a Release build by g++ 12.2 on
# x86-64, which is what bench/run.sh builds on Debian 12; another compiler
# counts differently. The count is the same in every run, so any count above
# the goal misses. Replies of other sizes (BENCH_BIG) mix their lines a
# little differently and count otherwise: for them the figure is INFO.
PARSER_GOAL_PER_BYTE=3.52486
PARSER_GOAL_COMMIT=97489d9
PARSER_GOAL_BYTES=104857897
# The aim: this share of the goal (20 % fewer instructions).
PARSER_AIM_SHARE=0.8

# wireguard-go holds at most 65,536 peers on an interface: past that its log
# says "too many peers" and the set request ends in a broken pipe.
peers_limit=65536
if [ "${BENCH_PEERS:-10000}" -gt "$peers_limit" ] 2>/dev/null; then
  echo "bench/show.sh: BENCH_PEERS=$BENCH_PEERS is more than the $peers_limit peers that wireguard-go holds" >&2
  exit 2
fi

# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
bench_setup "${1:-build}" 5 rawget fakestream peakrss parsemem
bench_namespace "$0" wireguard-go valgrind

# ---- inside the namespaces
peers=${BENCH_PEERS:-10000}
big=${BENCH_BIG:-100M}
small=${BENCH_SMALL:-1M}
if [ -n "$CPU" ]; then one_cpu="reader and daemon on CPU $CPU"; else one_cpu=$PINNING; fi

# show_works NAME: `divuroz show NAME` succeeds silently, or the benchmark
# cannot run.
show_works() {
  local out status=0
  out=$("$DIVUROZ" show "$1" 2>&1) || status=$?
  if [ "$status" -ne 0 ] || [ -n "$out" ]; then
    echo "divuroz show $1 does not work (status $status): $out" >&2
    exit 1
  fi
}

# compare TAG RUNS WARMUP NAME SOCKET: ROUNDS hyperfine rounds of `divuroz
# show NAME` and `rawget SOCKET` side by side (and the baseline's show, if
# any), one line a round; sets RATIOS (show/rawget of median times, a round
# each), RAW (rawget's medians) and SPREAD, and prints the baseline's ratios.
compare() {
  local tag=$1 runs=$2 warmup=$3 name=$4 socket=$5 round s r b ratio before=()
  RATIOS=() RAW=()
  if [ -n "$BASELINE" ]; then
    side_by_side "$tag" "$runs" "$warmup" show "$DIVUROZ show $name" before "$BASELINE/divuroz show $name" \
      rawget "$HELPERS/rawget $socket"
  else
    side_by_side "$tag" "$runs" "$warmup" show "$DIVUROZ show $name" rawget "$HELPERS/rawget $socket"
  fi
  for round in $(seq 1 "$ROUNDS"); do
    s=$(round_median "$tag" "$round" show)
    r=$(round_median "$tag" "$round" rawget)
    ratio=$(ratio "$s" "$r")
    RATIOS+=("$ratio") RAW+=("$r")
    printf 'round %d (medians): divuroz show %s, rawget %s, ratio %.3f' "$round" "$(ms "$s")" "$(ms "$r")" "$ratio"
    if [ -n "$BASELINE" ]; then
      b=$(round_median "$tag" "$round" before)
      ratio=$(ratio "$b" "$r")
      before+=("$ratio")
      printf '; before %s, ratio %.3f' "$(ms "$b")" "$ratio"
    fi
    printf '\n'
  done
  last_round_summary "$tag"
  SPREAD=$(spread "${RATIOS[@]}")
  echo "show/rawget $SPREAD"
  if [ -n "$BASELINE" ]; then
    echo "before/rawget $(spread "${before[@]}"), median $(median "${before[@]}")"
  fi
}

# collected PROGRAM ENTRY FILE: the instructions that callgrind counts in a
# run of `PROGRAM FILE 1` from entry to exit of the function ENTRY, all it
# calls included.
collected() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect="$2" \
    "$1" "$3" 1 2>&1 | sed -n 's/^==[0-9]*== Collected : //p'
}

# parse_instructions PARSEMEM FILE: the instructions of one parse of FILE by
# PARSEMEM, without those of the in-memory source. parsemem's two entry
# points have plain C names, so that no rename or template in the parser
# changes what they name: parsemem_parse (one parse, the source's copies
# included) and parsemem_copy (the same source's copies alone), counted in
# two runs; the parser's count is the first less the second. Fails, saying
# why, when either count is implausibly small (a toggle that named nothing
# counts 0): the parse at less than one instruction a byte of the reply, the
# copies at less than one per 64 bytes.
parse_instructions() {
  local bytes total copy parser
  bytes=$(($(wc -c <"$2")))
  total=$(collected "$1" parsemem_parse "$2")
  copy=$(collected "$1" parsemem_copy "$2")
  parser=$((${total:-0} - ${copy:-0}))
  if [ "${copy:-0}" -lt $((bytes / 64)) ] || [ "$parser" -lt "$bytes" ]; then
    echo "implausible instruction counts for $2 ($bytes bytes) by $1: parsemem_parse ${total:-none}," \
      "parsemem_copy ${copy:-none}" >&2
    return 1
  fi
  echo "$parser"
}

# process_instructions COMMAND [ARG...]: the instructions of the whole
# process (callgrind, dynamic loader included); fails if COMMAND does.
process_instructions() {
  local out
  out=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null --error-exitcode=1 "$@" 2>&1) || {
    echo "$* failed under callgrind: $out" >&2
    return 1
  }
  sed -n 's/^==[0-9]*== Collected : //p' <<<"$out"
}

# compare_instructions LABEL NAME SOCKET REPLY: an INFO line with the
# instructions of the whole `divuroz show NAME` and `rawget SOCKET`, and how
# many more show takes a byte of the reply (saved in REPLY): a figure that
# holds still, beside the times. rawget's own count is small and barely
# depends on the reply's size: the kernel's copy is not counted.
compare_instructions() {
  local show raw bytes
  show=$(process_instructions "$DIVUROZ" show "$2") || exit 1
  raw=$(process_instructions "$HELPERS/rawget" "$3") || exit 1
  bytes=$(($(wc -c <"$4")))
  awk -v label="$1" -v s="$show" -v r="$raw" -v n="$bytes" 'BEGIN {
    printf "INFO %s, instructions of the whole process: show %d, rawget %d; %.4f more a reply byte\n", label, s, r, (s - r) / n }'
}

# parse_rate LINE: the GB/s of the median parse of a parsemem line.
parse_rate() { sed -n 's/^parsemem: [0-9]* bytes, parse [0-9.]* ms (\([0-9.]*\) GB\/s).*/\1/p' <<<"$1"; }
# best_rate LINE: the GB/s of its fastest parse.
best_rate() { sed -n 's/.*fastest parse [0-9.]* ms (\([0-9.]*\) GB\/s).*/\1/p' <<<"$1"; }

# start_fake NAME SIZE: a fakestream on $SOCKETS/NAME.sock.
start_fake() {
  start_pinned "$TMP/$1.log" "$HELPERS/fakestream" "$SOCKETS/$1.sock" "$2"
  wait_socket "$SOCKETS/$1.sock" "$LAST_PID" "$TMP/$1.log"
  sed 's/^/  /' "$TMP/$1.log"
}

# peak_rss NAME: the largest max RSS in KiB of five runs of `divuroz show
# NAME`; the benchmark cannot run if one fails.
peak_rss() {
  local line kib max=0 _
  for _ in 1 2 3 4 5; do
    line=$(pinned "$HELPERS/peakrss" "$DIVUROZ" show "$1" 2>&1 >/dev/null | tail -n 1)
    case $line in
      "maxrss_kib="*" status=0") ;;
      *) echo "divuroz show $1 failed under peakrss: $line" >&2; return 1 ;;
    esac
    kib=${line#maxrss_kib=}
    kib=${kib%% *}
    [ "$kib" -gt "$max" ] && max=$kib
  done
  echo "$max"
}

compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
echo "== show: $CORES cores, $PINNING, $ROUNDS rounds, $DIVUROZ"
echo "   build ${build_type:-of no type}, $("${compiler:-c++}" --version 2>/dev/null | head -n 1)"

# ---- (a) wireguard-go with many peers
echo "-- (a) wireguard-go, $peers peers, $one_cpu"
start_wireguard benchwg

# The set request: distinct keys from a counter, an endpoint and two networks
# per peer. 203.0.113.0/24 holds only 254 host addresses, so an IPv4 network
# moves to the later peer that names it again: the last 254 peers keep theirs.
awk -v n="$peers" 'BEGIN {
  printf "set=1\n"
  for (i = 0; i < n; i++) {
    h = i % 254 + 1
    printf "public_key=be7c4a7ebe7c4a7ebe7c4a7ebe7c4a7ebe7c4a7ebe7c4a7ebe7c4a7e%08x\n", i
    printf "endpoint=198.51.100.%d:%d\n", h, 1024 + i % 60000
    printf "allowed_ip=203.0.113.%d/32\n", h
    printf "allowed_ip=2001:db8::%x:%x/128\n", int(i / 65536) + 1, i % 65536
  }
  printf "\n"
}' >"$TMP/set-request"
"$HELPERS/rawget" --send "$TMP/set-request" --print "$SOCKETS/benchwg.sock" >"$TMP/set-reply"
if [ "$(cat "$TMP/set-reply")" != errno=0 ]; then
  echo "the daemon refused the peers: $(head -c 200 "$TMP/set-reply")" >&2
  exit 1
fi
"$HELPERS/rawget" --print "$SOCKETS/benchwg.sock" >"$TMP/get-reply"
got=$(grep -c '^public_key=' "$TMP/get-reply" || true)
if [ "$got" -ne "$peers" ] || [ "$(tail -n 2 "$TMP/get-reply" | head -n 1)" != errno=0 ]; then
  echo "the daemon's get reply has $got peers, not $peers, or no errno=0 at its end" >&2
  exit 1
fi
echo "  the get reply holds $got peers, $(($(wc -c <"$TMP/get-reply"))) bytes"
show_works benchwg
compare benchwg 30 5 benchwg "$SOCKETS/benchwg.sock"
compare_instructions "show vs rawget, wireguard-go with $peers peers" benchwg "$SOCKETS/benchwg.sock" "$TMP/get-reply"
verdict "show vs rawget, wireguard-go with $peers peers ($one_cpu)" "$(median "${RATIOS[@]}")" 1.05

# ---- (b) a very large reply from fakestream
echo "-- (b) fakestream, $big reply, $one_cpu"
start_fake fake "$big"
show_works fake
"$HELPERS/rawget" --print "$SOCKETS/fake.sock" >"$TMP/fake-reply"
compare fake 8 2 fake "$SOCKETS/fake.sock"
compare_instructions "show vs rawget, fakestream $big reply" fake "$SOCKETS/fake.sock" "$TMP/fake-reply"
awk -v label="show vs rawget, fakestream $big reply ($one_cpu)" -v r="$(median "${RATIOS[@]}")" \
  -v spread="$SPREAD" -v raw="$(ms_range "${RAW[@]}")" 'BEGIN {
  printf "INFO %s: %.3fx (%s; rawget %s)\n", label, r, spread, raw }'
if [ "${BENCH_PROFILE:-}" = 1 ] && command -v perf >/dev/null; then
  echo "(perf, one divuroz show of the $big reply, share of samples by function:)"
  pinned perf record -q -e cpu-clock -F 10000 -o "$TMP/perf.data" "$DIVUROZ" show fake >/dev/null 2>&1
  perf report -q -i "$TMP/perf.data" --no-children --stdio --sort symbol 2>/dev/null |
    grep -E '^ +[0-9]' | head -n 15 | sed 's/[ -]*$//; s/^ */  /'
fi

# ---- (c) peak memory at a small and a large reply
echo "-- (c) peak memory (max RSS), fakestream $small vs $big reply"
start_fake small "$small"
show_works small
rss_small=$(peak_rss small) || exit 1
rss_big=$(peak_rss fake) || exit 1
raw=$("$HELPERS/peakrss" "$HELPERS/rawget" "$SOCKETS/fake.sock" 2>&1 | tail -n 1)
echo "  divuroz show: $rss_small KiB at $small, $rss_big KiB at $big (rawget at $big: ${raw%% *})"
diff=$((rss_big - rss_small))
if [ "$diff" -lt 1024 ]; then verdict=PASS; else verdict=MISS; fi
printf '%s peak memory, %s vs %s reply: difference %+d KiB (goal < 1024 KiB)\n' "$verdict" "$big" "$small" "$diff"

# ---- (d) the parser alone, the reply in memory
echo "-- (d) the reply parser from memory (parsemem: medians of 15 rounds; copy = the reads alone)"
baseline_parsemem=
if [ -n "$BASELINE" ] && [ -x "$BASELINE/bench/parsemem" ]; then baseline_parsemem=$BASELINE/bench/parsemem; fi
for reply in "wireguard-go:$TMP/get-reply" "fakestream:$TMP/fake-reply"; do
  source_name=${reply%%:*} file=${reply#*:}
  bytes=$(($(wc -c <"$file")))
  line=$(pinned "$HELPERS/parsemem" "$file" 15) || { echo "parsemem failed on the $source_name reply" >&2; exit 1; }
  echo "  $source_name, $bytes bytes: ${line#parsemem: * bytes, }"
  if [ -n "$baseline_parsemem" ]; then
    before_line=$(pinned "$baseline_parsemem" "$file" 15) || before_line="failed"
    echo "    before: ${before_line#parsemem: * bytes, }"
  fi
  count=$(parse_instructions "$HELPERS/parsemem" "$file") || exit 1
  per_byte=$(ratio "$count" "$bytes")
  peers_in=$(grep -c '^public_key=' "$file" || true)
  printf '    instructions: %s, %.4f a byte, %.0f a peer' "$count" "$per_byte" "$(ratio "$count" "$peers_in")"
  if [ -n "$baseline_parsemem" ]; then
    if before_count=$(parse_instructions "$baseline_parsemem" "$file" 2>/dev/null); then
      printf '; before %s, %.4f a byte; ratio %.4f' "$before_count" "$(ratio "$before_count" "$bytes")" \
        "$(ratio "$count" "$before_count")"
    else
      printf '; before: not counted (its parsemem has no parsemem_parse and parsemem_copy)'
    fi
  fi
  printf '\n'
  if [ "$source_name" = fakestream ]; then
    if [ "$bytes" -eq "$PARSER_GOAL_BYTES" ]; then
      awk -v big="$big" -v n="$per_byte" -v goal="$PARSER_GOAL_PER_BYTE" \
        -v aim="$PARSER_AIM_SHARE" -v commit="$PARSER_GOAL_COMMIT" 'BEGIN {
        printf "%s parser instructions a byte, fakestream %s reply: %.5f (goal <= %.5f, the figure at %s; aim <= %.5f)\n",
          (n <= goal ? "PASS" : "MISS"), big, n, goal, commit, goal * aim }'
    else
      printf 'INFO parser instructions a byte, fakestream %s reply: %.5f (the goal is for a reply of %s bytes)\n' \
        "$big" "$per_byte" "$PARSER_GOAL_BYTES"
    fi
    awk -v big="$big" -v r="$(parse_rate "$line")" -v best="$(best_rate "$line")" 'BEGIN {
      printf "INFO parser from memory, fakestream %s reply: %.2f GB/s median, %.2f GB/s fastest\n", big, r, best }'
  else
    printf 'INFO parser instructions a byte, wireguard-go reply of %s peers: %.4f\n' "$peers_in" "$per_byte"
  fi
done
