#!/usr/bin/env bash
# The real door in a real terminal (tmux, 80 x 25): the opening in colour with
# the status rows below, and the terminal left as it was when the door ends,
# by Enter or by SIGTERM.
set -euo pipefail
door=$(realpath "$1")
assets=$(realpath "$2")
export TERM=xterm-256color LANG=C.UTF-8
work=$(mktemp -d)
sock="zandor-e2e-$$"
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -rf "$work" "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  tmux -L "$sock" capture-pane -p 2>/dev/null || true
  exit 1
}

wait_for_screen() {
  for _ in $(seq 1 300); do
    tmux -L "$sock" capture-pane -p | grep -q -- "$1" && return 0
    sleep 0.1
  done
  fail "screen never showed: $1"
}

wait_for_file() {
  for _ in $(seq 1 300); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  fail "door did not end"
}

run_once() {
  local how=$1
  rm -rf "$work/game" "$work/before" "$work/after" "$work/rc" "$work/pid"
  cp -r "$assets" "$work/game"
  cat > "$work/run.sh" <<SCRIPT
stty -a > "$work/before"
cd "$work/game" && bash -c 'echo \$\$ > "$work/pid"; exec "$door" zandor.cfg LOCAL'
echo "exit=\$?" > "$work/rc"
stty -a > "$work/after"
sleep 60
SCRIPT
  tmux -L "$sock" -u new-session -d -x 80 -y 25 "bash $work/run.sh"
  wait_for_screen "HOME=Help"
  wait_for_screen "Do you wish to read the instructions"

  local plain coloured
  plain=$(tmux -L "$sock" capture-pane -p)
  coloured=$(tmux -L "$sock" capture-pane -p -e)
  sed -n 24p <<<"$plain" | grep -q "(LOCAL) SysOp *Zandor Cards 1.11" || fail "status row 24"
  sed -n 25p <<<"$plain" | grep -q "^G (.*Sec(0)=0 .*HOME=Help  99[89]" || fail "status row 25"
  sed -n 1p <<<"$plain" | grep -q "╔═" || fail "opening screen frame on row 1"
  grep -q $'\e\\[[0-9;]*45m' <<<"$coloured" || fail "no magenta background: not in colour"

  case $how in
    enter)
      tmux -L "$sock" send-keys Enter
      wait_for_screen "Select the day you wish to play"
      tmux -L "$sock" send-keys q Enter
      wait_for_screen "Would you like to see the Top Ten List"
      tmux -L "$sock" send-keys n
      ;;
    sigterm) kill -TERM "$(cat "$work/pid")" ;;
  esac
  wait_for_file "$work/rc"
  grep -q "exit=0" "$work/rc" || fail "exit code: $(cat "$work/rc")"
  diff "$work/before" "$work/after" || fail "terminal settings not restored ($how)"
  tmux -L "$sock" capture-pane -p | grep -q "Returning you to DOS" || fail "no goodbye ($how)"
  tmux -L "$sock" kill-server
  echo "ok: $how"
}

run_once enter
run_once sigterm
