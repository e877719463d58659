#!/bin/bash
# The shipped door carries no test double: none of its symbols names a fake.
# Usage: no_fakes.sh path/to/zandor
set -euo pipefail
door=$1
symbols=$(nm -C "$door")
# A door without symbols (stripped) or an nm that cannot read it would show no
# fake either; the door's own link class shows the symbols were read.
if ! grep -q 'zandor::SystemLink::' <<<"$symbols"; then
  echo "no symbols read from $door" >&2
  exit 1
fi
if grep 'Fake' <<<"$symbols" >&2; then
  echo "$door holds test code (above)" >&2
  exit 1
fi
echo "ok: no fake in $door"
