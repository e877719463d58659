#!/bin/sh
# Builds the fuzz targets with clang and runs each for a bounded time,
# starting from seeds made of the drop-file fixtures and of a few streams a
# caller's terminal sends. A crash leaves its input in <build>/crashes/ and
# makes this script fail.
# Usage: fuzz/run.sh [seconds per target] [build directory]
set -eu
seconds=${1:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build-fuzz}
fix=$root/tests/fixtures/drop

CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"

# seed <target> <seed name> <file>...: the files joined as the harness splits them.
seed() {
  target=$1 name=$2
  shift 2
  mkdir -p "$build/corpus/$target"
  out="$build/corpus/$target/$name"
  : >"$out"
  first=1
  for f in "$@"; do
    [ "$first" = 1 ] || printf '\n@@@\n' >>"$out"
    cat "$f" >>"$out"
    first=0
  done
}
seed door_sys_fuzz 52 "$fix/door52/DOOR.SYS"
seed door_sys_fuzz 31 "$fix/door31/DOOR.SYS"
seed callinfo_fuzz 1 "$fix/callinfo/CALLINFO.BBS"
seed dorinfo_fuzz 1 "$fix/dorinfo/DORINFO1.DEF"
seed sfdoors_fuzz 1 "$fix/sfdoors/SFDOORS.DAT"
seed tribbs_fuzz 1 "$fix/tribbs/TRIBBS.SYS"
seed gtuser_fuzz 1 "$fix/gtuser/GTUSER.BBS"
seed door32_fuzz 1 "$fix/door32/DOOR32.SYS"
seed userinfo_fuzz 1 "$fix/userinfo/USERINFO.DAT" "$fix/userinfo/DOOR.SYS"
seed pcboard_sys_fuzz 1 "$fix/pcboard/PCBOARD.SYS" "$fix/pcboard/PCBOARD.DAT" \
  "$fix/pcboard/main/users"
for v in 1400 1500; do
  d=$fix/users-sys-$v
  seed users_sys_fuzz "$v" "$d/USERS.SYS" "$d/PCBOARD.SYS" "$d/PCBOARD.DAT" "$d/main/users"
done

# League packet bodies, as a board writes them (the harness signs them).
mkdir -p "$build/corpus/league_packet_fuzz"
printf 'ZANDOR-LEAGUE 1\nkind: scores\nleague: Zandor League\nmonth: 2027-01\nboard: anchor\nname: The Anchor\nserial: 17\ndays: 1 2\nplayer: anchor 400 Anna\nchampion: 2 anchor 90 Anna\n' \
  >"$build/corpus/league_packet_fuzz/scores"
printf 'ZANDOR-LEAGUE 1\nkind: standings\nleague: Zandor League\nmonth: 2027-01\nboard: central\nname: Central\nserial: 18\ndays: 2\nmember: anchor The Anchor\nplayer: anchor 400 Anna\nchampion: 2 anchor 90 Anna\n' \
  >"$build/corpus/league_packet_fuzz/standings"
printf 'ZANDOR-LEAGUE 1\nkind: month\nleague: Zandor League\nmonth: 2027-01\nboard: central\nname: Central\nserial: 1\nseed: 000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\n' \
  >"$build/corpus/league_packet_fuzz/month"

# The caller's byte stream, as caller_stream_fuzz.cpp reads its input: a
# flags byte, then steps. A read's bytes are given in printf's form.
stream() {  # stream <seed name> <flags>: starts a seed
  mkdir -p "$build/corpus/caller_stream_fuzz"
  out="$build/corpus/caller_stream_fuzz/$1"
  printf "\\$(printf %03o "$2")" >"$out"
}
byte() { printf "\\$(printf %03o "$1")" >>"$out"; }
read_after() {  # read_after <ms> <bytes>: a read of 1 to 64 bytes
  printf "$2" >"$build/step"
  n=$(wc -c <"$build/step")
  byte $(((n - 1) * 4))
  byte "$1"
  cat "$build/step" >>"$out"
}
quiet_after() { byte 2; byte "$1"; }  # quiet_after <ms>: the line found quiet
reports_off() { byte 3; byte 0; }

stream negotiation 1  # telnet
read_after 5 '\377\375\001\377\375\003\377\375\000'
read_after 3 '\377\373\003\377\373\000\377\373\037'
read_after 2 '\377\372\037\000\120\000\030\377\360'
read_after 1 '\377\373\030\377\372\030\000xterm\377\360'
read_after 120 'y\r\000'
quiet_after 60
stream keys 3  # telnet, the terminal decoder reads UTF-8
read_after 0 '\033[A'
read_after 120 '\033[B'
read_after 80 '\033OC'
read_after 100 '\033[1;5D'
read_after 90 '\033'
quiet_after 60
read_after 10 'q\177\n'
read_after 50 '\033[15~'
quiet_after 60
stream cursor-report 9  # telnet, cursor reports listened for
read_after 0 '\033[24;80R'
reports_off
read_after 20 '\033[5;10R'
quiet_after 60
stream paste 7  # telnet, UTF-8 both ways
read_after 0 '\033[200~Hello, caf\303\251 world\r\nsecond line\r\n'
read_after 0 'third line\r\n\033[201~'
quiet_after 60
stream plain 0  # a plain socket
read_after 0 'abc\r\ndef\n\033x'
quiet_after 200

# stat <log> <name>: a figure of libFuzzer's final stats.
stat() { sed -n "s/^stat::$2: *//p" "$1" | tail -n 1; }

mkdir -p "$build/crashes"
failed=""
rates=""
for target in door_sys callinfo dorinfo sfdoors tribbs gtuser door32 userinfo pcboard_sys users_sys \
    caller_stream league_packet; do
  t=${target}_fuzz
  echo "== $t: $seconds s"
  # -entropic=0: the entropic schedule's bookkeeping on every input grows with
  # the corpus; on one a few runs old it took most of the time (a third of
  # the inputs a second), and on these small readers it found no more new
  # inputs than the plain schedule in the same time.
  if ! "$build/$t" -entropic=0 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build/crashes/$t-" -print_final_stats=1 "$build/corpus/$t" \
      2>"$build/$t.log"; then
    failed="$failed $t"
    tail -n 40 "$build/$t.log"
  fi
  units=$(stat "$build/$t.log" number_of_executed_units)
  rate=$(stat "$build/$t.log" average_exec_per_sec)
  echo "$t: ${rate:-?} inputs/s (${units:-?} inputs)"
  rates="$rates$(printf '%-20s %8s inputs/s' "$t" "${rate:-?}")
"
done
echo "== inputs per second, each target over $seconds s:"
printf '%s' "$rates"
if [ -n "$failed" ]; then
  echo "fuzz targets that failed:$failed (inputs in $build/crashes/)"
  exit 1
fi
echo "fuzz: every target ran $seconds s without a fault"
