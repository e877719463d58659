#!/bin/sh
# A quick try of the door over telnet, with socat standing in for the BBS:
# a fresh game directory made from assets/, the DOOR.SYS of a caller who
# logged on a minute ago with 60 minutes left, and a telnet server on
# loopback that starts the door for each caller, one at a time, until Ctrl-C.
#
#   tools/try.sh [path/to/zandor]        (`make try` builds it first)
#
# ZANDOR_TRY_PORT (2323) and ZANDOR_TRY_DIR (try/ in the source tree) pick
# the port and the game directory.
set -eu

# DOOR.SYS as a BBS writes it at logon, CR LF, 52 lines: dated today, the
# logon a minute ago, an hour left. Written afresh for each call: the door's
# status row counts the minutes used from the logon time (line 44), and the
# door writes the minutes left back when a call ends.
write_drop_file() {
  logon=$(date -d '1 minute ago' +%H:%M)
  printf '%s\r\n' \
    COM1: 38400 8 1 38400 Y N Y Y "JOHN Q PUBLIC" "SPRINGFIELD, IL" 217-555-1212 \
    217-555-3434 SECRET 110 1 "$(date -d yesterday +%m-%d-%y)" 3600 60 GR 24 N 1,2,3,4 1 \
    "$(date -d '1 year' +%m/%d/%y)" 1 Z 0 0 0 2048 01/15/60 'C:\BBS\MAIN\' 'C:\BBS\GEN\' \
    Sysop JQP 00:00 Y Y Y 7 0 "$(date +%m/%d/%y)" "$logon" "$logon" 10 0 0 0 \
    "Trying the door" 0 0 >"$1.new"
  mv "$1.new" "$1"
}

if [ "${1:-}" = --drop-file ]; then
  write_drop_file "$2"
  exit 0
fi

here=$(cd "$(dirname "$0")/.." && pwd)
door=${1:-$here/build/zandor}
port=${ZANDOR_TRY_PORT:-2323}
dir=${ZANDOR_TRY_DIR:-$here/try}

fail() {
  echo "try: $*" >&2
  exit 1
}

[ -x "$door" ] || fail "no door at $door: build it with 'make build'"
door=$(realpath "$door")
command -v socat >/dev/null 2>&1 || fail "socat is not installed (tools/install-deps installs it)"
case $port in
  '' | *[!0-9]*) fail "ZANDOR_TRY_PORT must be a port number, not '$port'" ;;
esac
case $dir$here in
  *[[:space:]]*) fail "socat cannot start the door from a path with blanks: $dir" ;;
esac
# Only a game directory is ever replaced: a mistyped ZANDOR_TRY_DIR must not
# cost anyone a folder.
if [ -e "$dir" ] && [ ! -f "$dir/open.fil" ]; then
  fail "$dir exists and is no game directory; not replacing it"
fi
rm -rf "$dir"
cp -r "$here/assets" "$dir"
dir=$(realpath "$dir")

# The sample configuration with its first line pointing at the DOOR.SYS.
{
  printf '%s\r\n' "$dir/DOOR.SYS"
  tail -n +2 "$here/assets/zandor.cfg"
} >"$dir/door.cfg"

# socat runs this for each caller, with the caller's TCP socket as standard
# input/output (nofork): a fresh DOOR.SYS, then the door, which speaks telnet
# on that socket.
cat >"$dir/run.sh" <<SCRIPT
#!/bin/sh
'$here/tools/try.sh' --drop-file '$dir/DOOR.SYS' || exit 1
cd '$dir' || exit 1
exec '$door' '$dir/door.cfg' /FD
SCRIPT
chmod +x "$dir/run.sh"

cat <<MESSAGE
Zandor Cards is waiting for a caller on 127.0.0.1 port $port. From another terminal:

    telnet 127.0.0.1 $port

Any terminal will do: a UTF-8 one (the telnet or ssh of Linux or macOS) now
gets the card frames and suits right, and a BBS terminal that shows code
page 437 (SyncTERM, NetRunner, PuTTY) gets them as it always did.

Each caller plays as JOHN Q PUBLIC, who logged on a minute before with 60
minutes left, in the game directory $dir.
While a caller plays, this terminal is the sysop's screen (Home shows the
sysop keys, F8 ends the call). Between calls, Ctrl-C here ends the try.
MESSAGE

# One caller at a time: every door draws its sysop screen on this terminal.
exec socat TCP-LISTEN:"$port",bind=127.0.0.1,reuseaddr,fork,max-children=1 \
  EXEC:"$dir/run.sh",nofork
