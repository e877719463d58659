#!/usr/bin/env bash
# What the real door costs while it waits for a key: it is started in local
# mode in a terminal (tmux, 80 x 25) and left at its first question. For the
# given number of seconds (default 20) nobody types; its CPU time over that
# while comes from /proc, as a share of one core, with its write-like system
# calls as the kernel counts them. Then, when strace is installed, a second
# while of the same length is traced to count its write() and poll() calls
# (a separate while, so the tracing does not weigh on the CPU figure).
# Figures only; nothing here passes or fails.
#
#   idle_door.sh <zandor> <assets> [seconds]
set -euo pipefail
door=$(realpath "$1")
assets=$(realpath "$2")
seconds=${3:-20}
export TERM=xterm-256color LANG=C.UTF-8
work=$(mktemp -d)
sock="zandor-idle-$$"
# The server leaves its socket behind when killed.
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -rf "$work" "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"
}
trap cleanup EXIT

cp -r "$assets" "$work/game"
cat >"$work/run.sh" <<SCRIPT
echo \$\$ > "$work/pid"
cd "$work/game" && exec "$door" ./zandor.cfg LOCAL
SCRIPT
tmux -L "$sock" -f /dev/null -u new-session -d -x 80 -y 25 "bash $work/run.sh"
for ((i = 0; i < 300; i++)); do
  tmux -L "$sock" capture-pane -p | grep -q "Do you wish to read the instructions" && break
  sleep 0.1
done
if ((i == 300)); then
  echo "the door never reached its first question:" >&2
  tmux -L "$sock" capture-pane -p >&2
  exit 1
fi
pid=$(cat "$work/pid")

# utime + stime in clock ticks; the fields after the command name, which is
# in parentheses and may hold blanks.
cpu_ticks() {
  local stat rest
  stat=$(cat "/proc/$pid/stat")
  rest=${stat##*) }
  read -r -a f <<<"$rest"
  echo $((f[11] + f[12]))
}
write_calls() { awk '/^syscw:/ { print $2 }' "/proc/$pid/io" 2>/dev/null || true; }
now() { date +%s.%N; }

ticks0=$(cpu_ticks); writes0=$(write_calls); t0=$(now)
sleep "$seconds"
ticks1=$(cpu_ticks); writes1=$(write_calls); t1=$(now)
hz=$(getconf CLK_TCK)
awk -v d=$((ticks1 - ticks0)) -v hz="$hz" -v t0="$t0" -v t1="$t1" 'BEGIN {
  wall = t1 - t0
  printf "idle door: %.1f s waiting at a question, CPU %.3f s = %.3f%% of one core\n",
         wall, d / hz, 100 * d / hz / wall
}'
if [ -n "$writes0" ] && [ -n "$writes1" ]; then
  echo "idle door: $((writes1 - writes0)) write-like system calls in that while (/proc/$pid/io)"
fi

if command -v strace >/dev/null; then
  trace=$work/trace
  if timeout -s INT "$seconds" strace -c -p "$pid" -o "$trace" 2>/dev/null || [ -s "$trace" ]; then
    awk -v s="$seconds" '
      $NF == "write" { w = $4 }
      $NF ~ /^(poll|ppoll)$/ { p += $4 }
      END { printf "idle door: %d write() and %d poll() calls in %s s under strace\n", w, p, s }
    ' "$trace"
  else
    echo "idle door: strace could not attach; no count of write() calls"
  fi
else
  echo "idle door: strace is not installed; no count of write() calls"
fi
