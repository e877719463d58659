# reset.bat: the month reset of Zandor Cards, a shell script for /bin/sh.
#
# When the door starts for the first time in a new month, it copies last
# month's first place from the top ten (ZDR.BUL) into winners.fil and then
# runs this file with /bin/sh, in the door directory. It waits for the script
# to finish, and so do the other nodes starting meanwhile: keep it short, and
# never start the door itself from here. The script's input and output are
# /dev/null, so write to a log file when you want a record. Its exit status is
# ignored. Without a reset.bat nothing is reset and the door goes on.
#
# This sample starts the new month afresh and deletes nothing: last month's
# register, champions, player files, saved games and decks are moved into a
# folder named after that month (for example month-1994-06/), and so is a
# copy of the top ten (ZDR.BUL). At the next call the door makes a new
# register (user.zdr) with empty daily champions (score.fil).
#
# ZDR.BUL itself stays, emptied to "NO NAME" in every place: its first line
# names the bulletin the door writes for your BBS (ZDR.BLT, or a path into
# your BBS's bulletin folder), and that line is kept as you set it.
# winners.fil, daily.fil, tscore.fil, open.fil and the screens stay.
#
# To keep the old top ten on your BBS, copy ZDR.BLT, ZDRG.BLT and ZDR.HTM (or
# the bulletin named on line 1 of ZDR.BUL and the two beside it) somewhere
# before they are rewritten by the first caller who leaves the door in the
# new month.

last_month=$(date -d "$(date +%Y-%m-01) -1 day" +%Y-%m 2>/dev/null || date +%Y-%m)
archive="month-$last_month"
mkdir -p "$archive" || exit 1

# File names are matched without regard to case, as the door matches them.
find . -maxdepth 1 -type f \( -iname user.zdr -o -iname score.fil -o -iname top.fil \
  -o -iname 'player*.dat' -o -iname 'save*.*' -o -iname 'deck*.*' \) \
  -exec mv -f -- {} "$archive"/ \;

# The top ten: a copy goes to the archive, and the file starts the month with
# its first line and ten empty places, line ends as the door writes them.
# A power cut during this script has the door run it again at the next
# call: a copy already archived is kept (the file may be emptied by then),
# and it is on the disk before the file is emptied.
for bul in $(find . -maxdepth 1 -type f -iname zdr.bul); do
  if [ ! -e "$archive/$(basename -- "$bul")" ]; then
    cp -p -- "$bul" "$archive"/ || exit 1
    sync
  fi
  {
    printf '%s\r\n' "$(head -n 1 -- "$bul" | tr -d '\r')"
    for place in 1 2 3 4 5 6 7 8 9 10; do printf '0,NO NAME\r\n'; done
  } > "$bul.new" && mv -f -- "$bul.new" "$bul"
done

echo "$(date '+%m-%d-%Y %H:%M:%S') month reset: last month's files are in $archive" >> reset.log
