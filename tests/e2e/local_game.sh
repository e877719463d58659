#!/usr/bin/env bash
# A whole call played at the sysop's keyboard in a real terminal (tmux,
# 80 x 25): a day is chosen, a few hands are wagered and checked against the
# panel, the day is left unfinished and picked again, and it must come back
# at the same hand with the same cards, odds and credits. The files left
# behind must say what the screen said. Then two nodes play the same day in
# one directory at the same moment, and nothing shared may be lost or doubled.
#
#   local_game.sh <zandor> <assets>
set -euo pipefail
door=$(realpath "$1")
assets=$(realpath "$2")
export TERM=xterm-256color LANG=C.UTF-8
work=$(mktemp -d)
sock="zandor-game-$$"
tenths=${E2E_WAIT_TENTHS:-300}  # how long any one screen may take to appear
month=$(LC_ALL=C date +%B)
dates="$(date +%m-%d-%Y) $(date -d tomorrow +%m-%d-%Y)"  # a run across midnight
node=A
screen=""

# The server leaves its socket behind when killed.
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -rf "$work" "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"
}
trap cleanup EXIT

fail() {
  {
    echo "FAIL ($node): $*"
    tmux -L "$sock" capture-pane -p -t "$node" 2>/dev/null || true
  } >&2
  exit 1
}

tm() { tmux -L "$sock" -f /dev/null "$@"; }
keys() { tm send-keys -t "$node" "$@"; }
capture() { screen=$(tm capture-pane -p -t "$node"); }
row() { sed -n "$1p" <<<"$screen"; }

# True when each row given matches its extended regex: rows_match ROW RE ...
rows_match() {
  while (($#)); do
    row "$1" | grep -Eq -- "$2" || return 1
    shift 2
  done
}

# Polls the screen of $node until rows_match holds: wait_rows WHAT ROW RE ...
wait_rows() {
  local what=$1 i
  shift
  for ((i = 0; i < tenths; i++)); do
    capture
    rows_match "$@" && return 0
    sleep 0.1
  done
  fail "screen never showed: $what"
}

wait_file() {
  local i
  for ((i = 0; i < tenths; i++)); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  fail "door did not end ($1 missing)"
}

# The first group of RE in a row of the last capture.
number_in() {
  local text
  text=$(row "$1")
  [[ $text =~ $2 ]] || fail "row $1 does not match $2: $text"
  echo "${BASH_REMATCH[1]}"
}
credits() { number_in 5 'Credits[ .]*(-?[0-9]+)'; }
hand() { number_in 6 'Hand[ .]*([0-9]+) of 14'; }
won() { number_in 8 'Won[ .]*([0-9]+)'; }
lost() { number_in 9 'Lost[ .]*([0-9]+)'; }
# The three card places, without the side panel.
cards() {
  local r line
  for r in $(seq 2 12); do
    line=$(row "$r")
    echo "${line:0:45}"
  done
}

expect_eq() { [ "$1" = "$2" ] || fail "$3: expected '$2', got '$1'"; }

# "./zandor.cfg", not "zandor.cfg": the console test signals its door by that
# command line, and must not reach ours when ctest runs both at once. With a
# third word the door gets that command line instead.
start_node() {  # name game-directory [command-line]
  cat >"$work/run.$1.sh" <<SCRIPT
stty -a > "$work/before.$1"
cd "$2" && "$door" ${3:-./zandor.cfg LOCAL}
# Each file appears whole: the test reads it as soon as it exists.
echo "exit=\$?" > "$work/rc.$1.part" && mv "$work/rc.$1.part" "$work/rc.$1"
stty -a > "$work/after.$1.part" && mv "$work/after.$1.part" "$work/after.$1"
exec sleep 600
SCRIPT
  tm -u new-session -d -s "$1" -x 80 -y 25 "bash $work/run.$1.sh"
}

# The door ended by its own leaving path with the terminal as it found it.
expect_clean_end() {
  wait_file "$work/rc.$node"
  grep -q "exit=0" "$work/rc.$node" || fail "exit code: $(cat "$work/rc.$node")"
  wait_file "$work/after.$node"
  diff "$work/before.$node" "$work/after.$node" >&2 || fail "terminal settings not restored"
  capture
  grep -Eq "Returning you to DOS|Thank you for using Zandor Cards" <<<"$screen" ||
    fail "no goodbye"
}

wait_wager() {  # hand credits
  wait_rows "wager question of hand $1" 6 "Hand[ .]* $1 of 14" \
    22 "^Enter Wager \(0- $2\): *\$"
}

# Wagers on the hand on the screen of $node and checks the result against
# the panel: a loss costs the wager, a win pays payoff x wager and keeps it.
play_hand() {
  local wager=$1 h c0 w0 l0 payoff c1 w1 l1 winnings
  capture
  h=$(hand); c0=$(credits); w0=$(won); l0=$(lost)
  payoff=$(number_in 21 'Payoff: *([0-9]+): *1')
  keys "$wager" Enter
  wait_rows "result of hand $h" 19 'You (lose!|win)' 23 'Press \(ENTER\) to Continue'
  c1=$(credits); w1=$(won); l1=$(lost)
  if row 19 | grep -q "You lose!"; then
    expect_eq "$c1" $((c0 - wager)) "credits after losing $wager of $c0"
    expect_eq "$l1/$w1" "$((l0 + 1))/$w0" "lost/won after a loss"
  else
    winnings=$(number_in 19 'You win *([0-9]+) credits!')
    expect_eq "$winnings" $((payoff * wager)) "winnings of $wager at $payoff:1"
    expect_eq "$c1" $((c0 + winnings)) "credits after winning $winnings"
    expect_eq "$w1/$l1" "$((w0 + 1))/$l0" "won/lost after a win"
  fi
  keys Enter
  wait_wager $((h + 1)) "$c1"
}

# Day d's cell on the calendar: odd days in the left column, even ones right.
day_cell() {
  local d=$1 r text
  r=$(((d + 1) / 2 + 3))
  text=$(row "$r")
  if ((d % 2)); then echo "${text:0:34}"; else echo "${text:39:34}"; fi
}

# --- files -----------------------------------------------------------------

lines_of() { tr -d '\r' <"$1"; }
numbers_of() { lines_of "$1" | tr -d ' '; }
user_names() {  # the names of the 30-byte records of user.zdr
  local i
  for ((i = 0; i < 50; i++)); do
    dd if="$1" bs=30 skip="$i" count=1 2>/dev/null | head -c 20 | sed 's/ *$//'
    echo
  done
}
champion() {  # file day -> "name score"
  local name score
  name=$(dd if="$1" bs=22 skip=$(($2 - 1)) count=1 2>/dev/null | head -c 20 | sed 's/ *$//')
  score=$(od -An -t d2 -j $((22 * ($2 - 1) + 20)) -N2 "$1" | tr -d ' ')
  echo "$name $score"
}

# user.zdr holds 50 records, the sysop's once and the rest free.
expect_register() {
  local game=$1
  expect_eq "$(stat -c %s "$game/user.zdr")" 1500 "size of user.zdr"
  expect_eq "$(user_names "$game/user.zdr" | grep -c '^SysOp$')" 1 "records of SysOp"
  expect_eq "$(user_names "$game/user.zdr" | grep -c '^None$')" 49 "free records"
  local claimed
  claimed=$(dd if="$game/user.zdr" bs=1 skip=20 count=10 2>/dev/null)
  grep -qw -- "$claimed" <<<"$dates" || fail "user.zdr claim date $claimed"
}

# A deck file holds each of the 52 cards once: code, name, suit per card.
expect_deck() {
  expect_eq "$(lines_of "$1" | wc -l)" 156 "lines of $1"
  expect_eq "$(numbers_of "$1" | awk 'NR % 3 == 1' | sort -n | tr '\n' ' ')" \
    "$(seq 1 52 | tr '\n' ' ')" "cards of $1"
}

# A saved game at hand h has seen exactly the positions dealt so far.
expect_saved_game() {  # file hand
  local seen
  seen=$(printf '1\n%.0s' $(seq 1 $((3 * $2 - 1))); printf '0\n%.0s' $(seq $((3 * $2)) 52))
  expect_eq "$(numbers_of "$1" | head -1)" "$2" "hand in $1"
  expect_eq "$(numbers_of "$1" | tail -n +2)" "$seen" "cards seen in $1"
}

# The top-ten data file: the plain bulletin's name, then ten places.
expect_top_ten() {  # game score
  expect_eq "$(lines_of "$1/ZDR.BUL" | wc -l)" 11 "lines of ZDR.BUL"
  expect_eq "$(lines_of "$1/ZDR.BUL" | head -1)" "ZDR.BLT" "bulletin named in ZDR.BUL"
  expect_eq "$(lines_of "$1/ZDR.BUL" | grep -c 'Sysop')" 1 "top-ten places of Sysop"
  expect_eq "$(lines_of "$1/ZDR.BUL" | sed -n 2p)" " $2 ,Sysop" "first place"
  lines_of "$1/ZDR.BLT" | grep -Eq "^ +1\. Sysop +$2\$" || fail "ZDR.BLT first place"
  [ -s "$1/ZDRG.BLT" ] || fail "no ANSI bulletin"
  [ -z "$(find "$1" -name '*.tmp')" ] || fail "temporary files left: $(ls "$1")"
}

# --- one caller: play, leave a day unfinished, come back to it ---------------

one=$work/one
cp -r "$assets" "$one"
node=A
start_node A "$one"
wait_rows "instructions question" 22 'Do you wish to read the instructions'
keys n
wait_rows "calendar" 1 "Daily Champions for:$month" 22 'Select the day you wish to play:'
[[ $(day_cell 3) =~ ^\ 3:\.\ \ None\ +0$ ]] || fail "day 3 before play: $(day_cell 3)"
keys 3 Enter
wait_wager 1 100
# Screens show the name as the top ten writes it; the files keep it as typed.
rows_match 2 'Player +Sysop' 3 "Day[ .]* 3 $month" 5 'Credits[ .]* 100( |$)' \
  7 'Deck[ .]* 1 of 3' 8 'Won[ .]* 0( |$)' 9 'Lost[ .]* 0( |$)' ||
  fail "play screen panel"
for wager in 0 1 2; do play_hand "$wager"; done

# Q at hand 4: what the screen shows now must come back.
capture
stop_hand=$(hand); stop_credits=$(credits); stop_won=$(won); stop_lost=$(lost)
stop_cards=$(cards); stop_odds=$(row 21)
keys q Enter
wait_rows "another day question" 22 '^Do you wish to play another day\? \(Y/N\)'
keys y
wait_rows "calendar again" 22 'Select the day you wish to play:'
[[ $(day_cell 3) =~ ^\ 3:!\ \ Sysop\ +$stop_credits$ ]] ||
  fail "day 3 not shown unfinished with Sysop's $stop_credits: $(day_cell 3)"
[[ $(day_cell 4) =~ ^\ 4:\.\ \ None ]] || fail "day 4 after play: $(day_cell 4)"
keys 3 Enter
wait_wager "$stop_hand" "$stop_credits"
expect_eq "$(credits)/$(won)/$(lost)" "$stop_credits/$stop_won/$stop_lost" \
  "credits/won/lost after resuming"
expect_eq "$(cards)" "$stop_cards" "cards after resuming"
expect_eq "$(row 21)" "$stop_odds" "odds after resuming"

keys q Enter
wait_rows "another day question" 22 '^Do you wish to play another day\? \(Y/N\)'
keys n
wait_rows "top-ten question" 11 'Would you like to see the Top Ten List\? \[Y/n\]'
keys n
expect_clean_end

expect_register "$one"
expect_eq "$(numbers_of "$one/player1.dat" | wc -l)" 124 "lines of player1.dat"
expect_eq "$(numbers_of "$one/player1.dat" | sed -n 9,12p | tr '\n' ' ')" \
  "1 $stop_won $stop_lost $stop_credits " "day 3 in player1.dat"
expect_saved_game "$one/SAVE1.3" "$stop_hand"
expect_deck "$one/deck3.1"
expect_eq "$(stat -c %s "$one/score.fil")" 1100 "size of score.fil"
expect_eq "$(champion "$one/score.fil" 3)" "SysOp $stop_credits" "champion of day 3"
expect_eq "$(champion "$one/score.fil" 4)" "None 0" "champion of day 4"
expect_top_ten "$one" "$stop_credits"
grep -qw -- "$(lines_of "$one/daily.fil" | head -1)" <<<"$dates" || fail "daily.fil date"
tm kill-session -t A
echo "ok: one caller"

# --- two nodes in one directory, the same day at the same moment -------------
# The sysop plays locally on node A; node B is a caller of the BBS, ANNA LEE,
# whose line (the tmux pane) is the door's standard input/output. One player
# plays on one line at a time, so the two nodes are two players.

two=$work/two
cp -r "$assets" "$two"
mkdir "$two/nodeB"
tr -d '\r' <"$assets/../tests/fixtures/drop/door52/DOOR.SYS" |
  sed "10s/.*/ANNA LEE/; 44s/.*/$(date +%H:%M)/" | sed 's/$/\r/' >"$two/nodeB/DOOR.SYS"
sed "1s|.*|$two/nodeB/DOOR.SYS|" "$assets/zandor.cfg" >"$two/nodeB.cfg"
start_node A "$two"
start_node B "$two" "./nodeB.cfg /FD"
for node in A B; do wait_rows "instructions question" 22 'read the instructions'; done
for node in A B; do keys n; done
for node in A B; do wait_rows "calendar" 22 'Select the day you wish to play:'; done
for node in A B; do keys 7 Enter; done
for node in A B; do wait_wager 1 100; done
declare -A final
for h in 1 2 3; do
  node=A; capture; a_cards=$(cards); a_odds=$(row 21)
  node=B; capture
  expect_eq "$(cards)" "$a_cards" "hand $h: the day's cards differ between nodes"
  expect_eq "$(row 21)" "$a_odds" "hand $h: odds differ between nodes"
  node=A; play_hand 0
  node=B; play_hand 1
done
for node in A B; do capture; final[$node]=$(credits); done
expect_eq "${final[A]}" 100 "credits after wagers of 0"
for node in A B; do keys q Enter; done
for node in A B; do wait_rows "another day question" 22 'play another day'; done
for node in A B; do keys n; done
for node in A B; do wait_rows "top-ten question" 11 'Top Ten List'; done
for node in A B; do keys n; done
for node in A B; do expect_clean_end; done
node=A

expect_eq "$(stat -c %s "$two/user.zdr")" 1500 "size of user.zdr"
names=$(user_names "$two/user.zdr")
expect_eq "$(grep -c '^None$' <<<"$names")" 48 "free records"
declare -A record
record[A]=$(grep -n '^SysOp$' <<<"$names" | cut -d: -f1)
record[B]=$(grep -n '^ANNA LEE$' <<<"$names" | cut -d: -f1)
for node in A B; do
  [[ ${record[$node]} =~ ^[12]$ ]] || fail "register record of node $node: '${record[$node]}'"
  player=$two/player${record[$node]}.dat
  expect_eq "$(numbers_of "$player" | wc -l)" 124 "lines of $player"
  expect_eq "$(numbers_of "$player" | sed -n 28p)" "${final[$node]}" "day 7 credits in $player"
  expect_saved_game "$two/SAVE${record[$node]}.7" 4
done
node=A
# Equal credits keep whoever ended the day first.
best=$((final[A] > final[B] ? final[A] : final[B]))
day7=$(champion "$two/score.fil" 7)
if ((final[B] > final[A])); then
  expect_eq "$day7" "ANNA LEE $best" "champion of day 7"
elif ((final[B] < final[A])); then
  expect_eq "$day7" "SysOp $best" "champion of day 7"
else
  [[ $day7 == "SysOp $best" || $day7 == "ANNA LEE $best" ]] || fail "champion of day 7: $day7"
fi
expect_eq "$(stat -c %s "$two/score.fil")" 1100 "size of score.fil"
expect_eq "$(lines_of "$two/ZDR.BUL" | wc -l)" 11 "lines of ZDR.BUL"
expect_eq "$(lines_of "$two/ZDR.BUL" | sed -n 2,3p | sort | tr '\n' '/')" \
  "$(printf ' %s ,Anna Lee\n %s ,Sysop\n' "${final[B]}" "${final[A]}" | sort | tr '\n' '/')" \
  "the two places of the top ten"
expect_deck "$two/deck7.1"
[ ! -e "$two/deck7.2" ] || fail "a second deck for day 7"
[ -z "$(find "$two" -name '*.tmp')" ] || fail "temporary files left: $(ls "$two")"
echo "ok: two nodes"
