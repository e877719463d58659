#!/bin/sh
# Builds the drop-file fuzz targets with clang and runs each for a bounded
# time, starting from seeds made of the drop-file fixtures. A crash leaves its
# input in <build>/crashes/ and makes this script fail.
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

# stat <log> <name>: a figure of libFuzzer's final stats.
stat() { sed -n "s/^stat::$2: *//p" "$1" | tail -n 1; }

mkdir -p "$build/crashes"
failed=""
rates=""
for target in door_sys callinfo dorinfo sfdoors tribbs gtuser door32 userinfo pcboard_sys users_sys; do
  t=${target}_fuzz
  echo "== $t: $seconds s"
  if ! "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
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
