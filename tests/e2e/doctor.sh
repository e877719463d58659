#!/usr/bin/env bash
# `zandor --doctor` as a sysop runs it, from another directory: a good
# installation passes with exit 0 and leaves every file as it was; a broken
# one names its fault and exits 1. Run as root, the same installation is
# also checked as an unprivileged user, who may not change the door's files.
#
#   doctor.sh <zandor> <assets> <fixtures>
set -euo pipefail
door=$(realpath "$1")
assets=$(realpath "$2")
fixtures=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/node1" "$work/elsewhere"
cp -r "$assets" "$work/door"
cp "$fixtures/drop/door52/DOOR.SYS" "$work/node1/"
sed "1s|.*|$work/node1/DOOR.SYS|" "$assets/zandor.cfg" > "$work/door/node1.cfg"
snapshot() { (cd "$work" && find door node1 -type f -print0 | sort -z | xargs -0 md5sum); }

cd "$work/elsewhere"
before=$(snapshot)
set +e
out=$("$door" --doctor "$work/door/node1.cfg" 2>"$work/stderr")
code=$?
set -e
[ "$code" -eq 0 ] || fail "good installation: exit $code: $out"
[ "$(tail -n 1 <<<"$out")" = "A caller would get in: every check is ok." ] || fail "verdict: $out"
grep -q '^ok .*caller "JOHN Q PUBLIC", 59 minutes left' <<<"$out" || fail "drop file: $out"
[ ! -s "$work/stderr" ] || fail "standard error: $(cat "$work/stderr")"
[ "$(snapshot)" = "$before" ] || fail "files changed: $(diff <(echo "$before") <(snapshot))"
[ -z "$(ls -A "$work/door" | grep -iv -e '\.ans$' -e '^open.fil$' -e '^play.ans$' \
         -e '^player.doc$' -e '^reset.bat$' -e '\.cfg$')" ] || fail "left behind: $(ls -A "$work/door")"

rm "$work/door/open.fil"
set +e
out=$("$door" --doctor "$work/door/node1.cfg" 2>"$work/stderr")
code=$?
set -e
[ "$code" -eq 1 ] || fail "broken installation: exit $code: $out"
grep -q '^FAIL open.fil is missing' <<<"$out" || fail "no open.fil line: $out"
tail -n 1 <<<"$out" | grep -q '^A caller would not get in' || fail "verdict: $out"
[ ! -e "$work/elsewhere/TESSLY.ERR" ] || fail "the doctor wrote an error log"
cp "$assets/open.fil" "$work/door/"

if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  # A register once written by root: the door's user cannot read it.
  printf 'x' > "$work/door/user.zdr" && chmod 600 "$work/door/user.zdr"
  set +e
  out=$(setpriv --reuid=65534 --regid=65534 --clear-groups \
        "$door" --doctor "$work/door/node1.cfg" 2>"$work/stderr")
  code=$?
  set -e
  [ "$code" -eq 1 ] || fail "as nobody: exit $code: $out"
  grep -q '^FAIL open.fil cannot be read and written by this user' <<<"$out" || fail "as nobody: $out"
  grep -q '^FAIL the door directory .* cannot be written by this user' <<<"$out" \
    || fail "as nobody: $out"
  grep -q '^FAIL the door cannot use user.zdr as this user' <<<"$out" || fail "as nobody: $out"
  grep -q "^WARN the drop file's folder .* cannot be written" <<<"$out" || fail "as nobody: $out"
fi
echo "doctor: ok"
