#!/bin/sh
# /opt/zandor/standalone.sh: one caller on standard input/output, no BBS.
# It takes the first free line (node1.cfg, node2.cfg ...), writes that line a
# fresh DOOR.SYS of a caller who logs on now with an hour left, and runs the
# door on it. The line stays taken while the door runs: the kernel lets go of
# the lock when the door ends, however it ends.
cd /opt/zandor || exit 1
n=1
while [ -f "node$n.cfg" ]; do
  mkdir -p "node$n" || exit 1
  exec 9>"node$n/line.lck"
  if flock -n 9; then
    now=$(date +%H:%M)
    printf '%s\r\n' COM1: 38400 8 "$n" 38400 Y N N N "GUEST $n" "" "" "" "" 10 1 \
      "$(date +%m/%d/%y)" 3600 60 GR 24 N 1 1 "" 1 Z 0 0 0 0 "" \
      /opt/zandor/ /opt/zandor/ Sysop "" 00:00 Y Y Y 7 0 "$(date +%m/%d/%y)" \
      "$now" "$now" 0 0 0 0 "" 0 0 >"node$n/DOOR.SYS.new" || exit 1
    mv "node$n/DOOR.SYS.new" "node$n/DOOR.SYS" || exit 1
    # Line 1 keeps the terminal this was started from as the sysop's screen;
    # the doors of the other lines run without one, or they would all draw
    # on it at once.
    [ "$n" -eq 1 ] && exec /opt/zandor/zandor "node$n.cfg" /FD
    exec setsid -w /opt/zandor/zandor "node$n.cfg" /FD
  fi
  n=$((n + 1))
done
printf 'Every line is busy: call again in a few minutes.\r\n'
