#!/bin/sh
# /opt/zandor/start-mystic.sh: the menu command passes the node as $1; the door
# must run in its own directory, wherever Mystic starts it.
cd /opt/zandor || exit 1
exec /opt/zandor/zandor /opt/zandor/node$1.cfg /FD
