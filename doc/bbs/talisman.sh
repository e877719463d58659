#!/bin/sh
# /opt/zandor/talisman.sh: Talisman passes the node as $1.
cd /opt/zandor || exit 1
exec /opt/zandor/zandor /opt/zandor/node$1.cfg /FD
