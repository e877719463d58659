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
# register, champions, player files, saved games, decks and top ten are moved
# into a folder named after that month (for example month-1994-06/). At the
# next call the door makes a new register (user.zdr) with empty daily
# champions (score.fil), and a new top ten with "NO NAME" in every place.
# winners.fil, daily.fil, tscore.fil, open.fil and the screens stay.
#
# To keep the old top ten on your BBS, copy ZDR.BLT, ZDRG.BLT and ZDR.HTM (or
# the bulletin named on line 1 of ZDR.BUL and the two beside it) somewhere
# before they are rewritten.

last_month=$(date -d "$(date +%Y-%m-01) -1 day" +%Y-%m 2>/dev/null || date +%Y-%m)
archive="month-$last_month"
mkdir -p "$archive" || exit 1

# File names are matched without regard to case, as the door matches them.
find . -maxdepth 1 -type f \( -iname user.zdr -o -iname score.fil -o -iname top.fil \
  -o -iname zdr.bul -o -iname 'player*.dat' -o -iname 'save*.*' -o -iname 'deck*.*' \) \
  -exec mv -f -- {} "$archive"/ \;

echo "$(date '+%m-%d-%Y %H:%M:%S') month reset: last month's files are in $archive" >> reset.log
