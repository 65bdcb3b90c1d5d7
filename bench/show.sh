#!/usr/bin/env bash
# `divuroz show` against the floor of a raw reader (rawget: connect, send the
# get request, read the reply into a 64 KiB buffer, parse nothing):
#   (a) wireguard-go with 10,000 peers, goal: show at most 1.05 times rawget;
#   (b) fakestream with a reply of at least 100 MB, goal: at most 2.5 times
#       (aim: 2.0);
#   (c) peak memory (max RSS) of show at a 1 MB and a 100 MB fakestream
#       reply, goal: a difference under 1 MiB;
#   (d) the reply parser alone with the reply held in memory (parsemem), on
#       the replies of (a) and (b), goal: at least 1.5 GB/s on (b)'s.
#
# usage: bench/show.sh [BUILD_DIR]    (default: build; must be run as root)
# environment: BENCH_ROUNDS (5 hyperfine rounds per comparison; the verdict
#   uses the median ratio of median times), BENCH_PEERS (10000), BENCH_BIG
#   (100M), BENCH_SMALL (1M), BENCH_CPU (the client's CPU, default the last
#   one, "none" for no pinning; fakestream gets the one before it),
#   BENCH_PROFILE=1 (also record one `divuroz show` of the large reply with
#   perf and print the functions that take the most time),
#   BENCH_INSTRUCTIONS=1 (also count with valgrind's callgrind the
#   instructions of one parse of each reply of (d), this build's and the
#   baseline's side by side: a figure that the machine's load leaves
#   unchanged), BENCH_BASELINE
#   (another build directory: its divuroz runs in the same hyperfine rounds
#   as "before", and its bench/parsemem, if any, beside this one's)
#
# Everything runs in a private mount and network namespace (unshare) with a
# tmpfs over /run, so the machine's own /var/run/wireguard is never seen or
# touched, and only a loopback device that exists in the namespace alone.
# Peer endpoints and networks are in documentation ranges; the interface has
# no private key and its device stays down, so the daemon sends nothing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_setup "${1:-build}"

if [ "${DIVUROZ_BENCH_NAMESPACE:-}" != "$$" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "show.sh must run as root (it makes namespaces)" >&2; exit 2; }
  tools=(unshare ip wireguard-go taskset)
  if [ "${BENCH_INSTRUCTIONS:-}" = 1 ]; then tools+=(valgrind); fi
  for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
  done
  # exec keeps the process id, which marks the second start as the inner one.
  export DIVUROZ_BENCH_NAMESPACE=$$
  exec unshare --mount --net --propagation private -- bash "$0" "$BUILD"
fi

# ---- inside the namespaces
peers=${BENCH_PEERS:-10000}
big=${BENCH_BIG:-100M}
small=${BENCH_SMALL:-1M}
cpu=${BENCH_CPU:-$(($(nproc) - 1))}
client=() server=()
if [ "$cpu" != none ]; then
  client=(taskset -c "$cpu")
  [ "$cpu" -gt 0 ] && server=(taskset -c "$((cpu - 1))")
fi

mount -t tmpfs -o mode=0755 tmpfs /run
if [ "$(realpath /var/run)" != /run ]; then mount -t tmpfs -o mode=0755 tmpfs /var/run; fi
mkdir -p /var/run/wireguard
ip link set lo up
dir=/var/run/wireguard

tmp=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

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

# show_ok NAME: whether `divuroz show NAME` succeeds silently; says why not.
show_ok() {
  local out status=0
  out=$("$DIVUROZ" show "$1" 2>&1) || status=$?
  if [ "$status" -eq 0 ] && [ -z "$out" ]; then return 0; fi
  echo "SKIP divuroz show $1 does not work yet (status $status): $out"
  return 1
}

# compare LABEL GOAL RUNS WARMUP NAME SOCKET: ROUNDS hyperfine runs of
# `divuroz show NAME` and `rawget SOCKET` side by side (and the baseline's
# show, if any); verdict on the median over the rounds of the ratio of median
# times.
compare() {
  local label=$1 goal=$2 runs=$3 warmup=$4 name=$5 socket=$6 round csv s r b ratios=() before=() extra=()
  if [ -n "$BASELINE" ]; then extra=(-n before "$BASELINE/divuroz show $name"); fi
  for round in $(seq 1 "$ROUNDS"); do
    csv=$tmp/$name-$round.csv
    "${client[@]}" hyperfine -N --style basic --warmup "$warmup" --runs "$runs" --export-csv "$csv" \
      -n show "$DIVUROZ show $name" "${extra[@]}" -n rawget "$HELPERS/rawget $socket" >"$tmp/$name-$round.txt" 2>&1
    s=$(csv_field "$csv" show median)
    r=$(csv_field "$csv" rawget median)
    ratios+=("$(ratio "$s" "$r")")
    printf 'round %d (medians): divuroz show %s, rawget %s, ratio %.3f' "$round" "$(ms "$s")" "$(ms "$r")" "${ratios[-1]}"
    if [ -n "$BASELINE" ]; then
      b=$(csv_field "$csv" before median)
      before+=("$(ratio "$b" "$r")")
      printf '; before %s, ratio %.3f' "$(ms "$b")" "${before[-1]}"
    fi
    printf '\n'
  done
  echo "(hyperfine's own summary of the last round:)"
  grep -E '^(Benchmark|  Time|  Range)' "$tmp/$name-$ROUNDS.txt" | sed 's/^/  /'
  echo "show/rawget $(spread "${ratios[@]}")"
  if [ -n "$BASELINE" ]; then
    echo "before/rawget $(spread "${before[@]}"), median $(median "${before[@]}")"
  fi
  verdict "$label" "$(median "${ratios[@]}")" "$goal"
}

# collected PROGRAM ENTRY FILE: the instructions that callgrind counts in a
# run of `PROGRAM FILE 1` from entry to exit of the function ENTRY, all it
# calls included.
collected() {
  "${client[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect="$2" \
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
  bytes=$(wc -c <"$2")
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

# parse_rate LINE: the GB/s of the median parse of a parsemem line.
parse_rate() { sed -n 's/^parsemem: [0-9]* bytes, parse [0-9.]* ms (\([0-9.]*\) GB\/s).*/\1/p' <<<"$1"; }

# start_fake NAME SIZE: a fakestream on $dir/NAME.sock.
start_fake() {
  "${server[@]}" "$HELPERS/fakestream" "$dir/$1.sock" "$2" 2>"$tmp/$1.log" &
  pids+=($!)
  wait_socket "$dir/$1.sock" "$!" "$tmp/$1.log"
  sed 's/^/  /' "$tmp/$1.log"
}

# peak_rss NAME: the largest max RSS in KiB of five runs of `divuroz show NAME`.
peak_rss() {
  local line kib max=0
  for _ in 1 2 3 4 5; do
    line=$("${client[@]}" "$HELPERS/peakrss" "$DIVUROZ" show "$1" 2>&1 >/dev/null | tail -n 1)
    case $line in
      "maxrss_kib="*" status=0") ;;
      *) echo "divuroz show $1 failed: $line" >&2; echo -1; return ;;
    esac
    kib=${line#maxrss_kib=}
    kib=${kib%% *}
    [ "$kib" -gt "$max" ] && max=$kib
  done
  echo "$max"
}

echo "== show: $(nproc) cores, client pinned to CPU $cpu, $ROUNDS rounds, $DIVUROZ"

# ---- (a) wireguard-go with many peers
echo "-- (a) wireguard-go, $peers peers"
WG_PROCESS_FOREGROUND=1 wireguard-go -f benchwg >"$tmp/wireguard-go.log" 2>&1 &
pids+=($!)
wait_socket "$dir/benchwg.sock" "$!" "$tmp/wireguard-go.log"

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
}' >"$tmp/set-request"
"$HELPERS/rawget" --send "$tmp/set-request" --print "$dir/benchwg.sock" >"$tmp/set-reply"
if [ "$(cat "$tmp/set-reply")" != errno=0 ]; then
  echo "the daemon refused the peers: $(head -c 200 "$tmp/set-reply")" >&2
  exit 1
fi
"$HELPERS/rawget" --print "$dir/benchwg.sock" >"$tmp/get-reply"
got=$(grep -c '^public_key=' "$tmp/get-reply" || true)
if [ "$got" -ne "$peers" ] || [ "$(tail -n 2 "$tmp/get-reply" | head -n 1)" != errno=0 ]; then
  echo "the daemon's get reply has $got peers, not $peers, or no errno=0 at its end" >&2
  exit 1
fi
echo "  the get reply holds $got peers, $(wc -c <"$tmp/get-reply") bytes"
if show_ok benchwg; then
  compare "show vs rawget, wireguard-go with $peers peers" 1.05 30 5 benchwg "$dir/benchwg.sock"
fi

# ---- (b) a very large reply from fakestream
echo "-- (b) fakestream, $big reply"
start_fake fake "$big"
if show_ok fake; then
  compare "show vs rawget, fakestream $big reply" 2.5 8 2 fake "$dir/fake.sock"
  if [ "${BENCH_PROFILE:-}" = 1 ] && command -v perf >/dev/null; then
    echo "(perf, one divuroz show of the $big reply, share of samples by function:)"
    perf record -q -e cpu-clock -F 10000 -o "$tmp/perf.data" "$DIVUROZ" show fake >/dev/null 2>&1
    perf report -q -i "$tmp/perf.data" --no-children --stdio --sort symbol 2>/dev/null |
      grep -E '^ +[0-9]' | head -n 15 | sed 's/[ -]*$//; s/^ */  /'
  fi
fi

# ---- (c) peak memory at a small and a large reply
echo "-- (c) peak memory (max RSS), fakestream $small vs $big reply"
start_fake small "$small"
if show_ok small && show_ok fake; then
  rss_small=$(peak_rss small)
  rss_big=$(peak_rss fake)
  raw=$("$HELPERS/peakrss" "$HELPERS/rawget" "$dir/fake.sock" 2>&1 | tail -n 1)
  echo "  divuroz show: $rss_small KiB at $small, $rss_big KiB at $big (rawget at $big: ${raw%% *})"
  if [ "$rss_small" -lt 0 ] || [ "$rss_big" -lt 0 ]; then
    echo "MISS peak memory: divuroz show failed"
  else
    diff=$((rss_big - rss_small))
    if [ "$diff" -lt 1024 ]; then verdict=PASS; else verdict=MISS; fi
    printf '%s peak memory, %s vs %s reply: difference %+d KiB (goal < 1024 KiB)\n' "$verdict" "$big" "$small" "$diff"
  fi
fi

# ---- (d) the parser alone, the reply in memory
echo "-- (d) the reply parser from memory (parsemem: medians of 15 rounds; copy = the reads alone)"
"$HELPERS/rawget" --print "$dir/fake.sock" >"$tmp/fake-reply"
rate=0
for reply in "wireguard-go:$tmp/get-reply" "fakestream:$tmp/fake-reply"; do
  file=${reply#*:}
  line=$("${client[@]}" "$HELPERS/parsemem" "$file" 15) || { echo "MISS parse from memory: $line"; continue; }
  echo "  ${reply%%:*}, $(wc -c <"$file") bytes: ${line#parsemem: * bytes, }"
  if [ -n "$BASELINE" ] && [ -x "$BASELINE/bench/parsemem" ]; then
    before=$("${client[@]}" "$BASELINE/bench/parsemem" "$file" 15) || before="failed"
    echo "    before: ${before#parsemem: * bytes, }"
  fi
  if [ "${BENCH_INSTRUCTIONS:-}" = 1 ]; then
    bytes=$(wc -c <"$file")
    count=$(parse_instructions "$HELPERS/parsemem" "$file") || exit 1
    peers_in=$(grep -c '^public_key=' "$file" || true)
    printf '    instructions: %s, %.4f a byte, %.0f a peer' "$count" "$(ratio "$count" "$bytes")" "$(ratio "$count" "$peers_in")"
    if [ -n "$BASELINE" ] && [ -x "$BASELINE/bench/parsemem" ]; then
      if before_count=$(parse_instructions "$BASELINE/bench/parsemem" "$file" 2>/dev/null); then
        printf '; before %s, %.4f a byte; ratio %.4f' "$before_count" "$(ratio "$before_count" "$bytes")" \
          "$(ratio "$count" "$before_count")"
      else
        printf '; before: not counted (its parsemem has no parsemem_parse and parsemem_copy)'
      fi
    fi
    printf '\n'
  fi
  [ "${reply%%:*}" = fakestream ] && rate=$(parse_rate "$line")
done
awk -v r="$rate" -v big="$big" 'BEGIN {
  printf "%s parse from memory, fakestream %s reply: %.2f GB/s (goal >= 1.50 GB/s)\n", (r >= 1.5 ? "PASS" : "MISS"), big, r }'
