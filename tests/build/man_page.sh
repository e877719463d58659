#!/bin/bash
# The man page renders without one warning from groff and man.
set -eu
page=$1
command -v groff >/dev/null || { echo "groff is not installed (tools/install-deps installs it)"; exit 1; }
warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "$warnings"
  exit 1
fi
if command -v man >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$warnings"
    exit 1
  fi
fi
echo "$page: no warnings"
