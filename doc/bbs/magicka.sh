#!/bin/sh
# /opt/zandor/magicka.sh: Magicka passes the node as $1 (and the socket as
# $2, in standard I/O mode too); the door plays on standard input/output.
cd /opt/zandor || exit 1
exec /opt/zandor/zandor /opt/zandor/node$1.cfg /FD
