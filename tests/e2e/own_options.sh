#!/bin/bash
# The built door's own options: answers and exit codes, nothing written to
# the current directory, a BBS command line unchanged; and a standalone
# directory from --setup whose script gives each call a fresh DOOR.SYS on the
# first free line.
set -u
door=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir "$work/empty" && cd "$work/empty" || exit 1
check() {  # expected code, stream that must hold text (out/err), text, args...
  local code=$1 stream=$2 text=$3
  shift 3
  "$door" "$@" >"$work/out" 2>"$work/err" </dev/null
  local got=$?
  [ "$got" -eq "$code" ] || fail "zandor $* exited $got, not $code"
  grep -qF -- "$text" "$work/$stream" || fail "zandor $*: no '$text' in its standard $stream"
  [ -z "$(ls -A .)" ] || fail "zandor $* left $(ls -A .)"
}
check 0 out "Usage: zandor CFG" --help
check 0 out "Zandor Cards $(cat "$(dirname "$0")/../../VERSION")" --version
check 2 err "zandor: unknown option --frobnicate" --frobnicate
[ -s "$work/out" ] && fail "an error printed to standard output"

# A BBS command line still starts a call, "--" words after the configuration
# file included: a missing configuration file is logged as before.
for words in "/FD" "--help /FD"; do
  # shellcheck disable=SC2086
  "$door" missing.cfg $words </dev/null >/dev/null 2>"$work/err"
  grep -q "ERROR #  53" TESSLY.ERR 2>/dev/null || fail "zandor missing.cfg $words no longer logs a missing configuration file"
  [ -s "$work/err" ] && fail "zandor missing.cfg $words wrote to standard error"
  rm -f TESSLY.ERR
done

# The standalone set-up: line 1 taken by a call in progress, the next call
# gets line 2 with a DOOR.SYS of its own; with both taken, it is told so.
"$door" --setup "$work/door" --bbs standalone --nodes 2 >/dev/null || fail "--setup standalone failed"
cd "$work/door" || exit 1
exec 8>node1/line.lck && flock -n 8 || fail "cannot take line 1"
./standalone.sh </dev/null >"$work/call" 2>&1
[ -f node1/DOOR.SYS ] && fail "a taken line got a drop file"
sed -n 10p node2/DOOR.SYS 2>/dev/null | grep -q "^GUEST 2"$'\r'"$" || fail "line 2 got no DOOR.SYS of GUEST 2"
[ "$(sed -n 44p node2/DOOR.SYS)" = "$(date +%H:%M)"$'\r' ] || [ "$(sed -n 44p node2/DOOR.SYS)" = "$(date -d '1 minute ago' +%H:%M)"$'\r' ] ||
  fail "line 2's logon is not now: $(sed -n 44p node2/DOOR.SYS)"
[ "$(wc -l <node2/DOOR.SYS)" -eq 52 ] || fail "line 2's DOOR.SYS has $(wc -l <node2/DOOR.SYS) lines"
exec 7>node2/line.lck && flock -n 7 || fail "line 2 stayed taken after its door ended"
./standalone.sh </dev/null >"$work/call" 2>&1
grep -q "Every line is busy" "$work/call" || fail "a call with every line taken was not told so"

[ "$failures" -eq 0 ] && echo "ok"
[ "$failures" -eq 0 ]
