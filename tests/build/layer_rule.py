#!/usr/bin/python3
"""The layer rule, tried on the build's own compile commands.

For every layer, compiles a one-line file that includes a header of every
other layer with exactly the flags the build uses for that layer's sources:
a header of a layer it may see must be found, any other must not. A quoted
include that climbs out of its folder ("../") would pass the include roots
by, so none may exist.

Usage: layer_rule.py <build dir> <src dir> <layer>=<seen,seen...>...
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile


def main():
    build, src = sys.argv[1], sys.argv[2]
    sees = {}
    for arg in sys.argv[3:]:
        layer, _, seen = arg.partition("=")
        sees[layer] = {layer, *filter(None, seen.split(","))}

    failures = []
    for folder, _, files in os.walk(src):
        for name in files:
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    if re.match(r'\s*#\s*include\s*"[^"]*\.\./', line):
                        failures.append(f"{os.path.relpath(path, src)}:{number}: climbs out: {line.strip()}")

    # One header that lives directly in each layer's folder.
    sample = {}
    for layer in sees:
        headers = sorted(h for h in os.listdir(os.path.join(src, layer)) if h.endswith(".hpp"))
        if not headers:
            failures.append(f"{layer}: no header to try")
            continue
        sample[layer] = f"{layer}/{headers[0]}"

    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = json.load(f)
    flags_of = {}
    for entry in commands:
        rel = os.path.relpath(entry["file"], src)
        layer = os.path.dirname(rel)
        if layer in sees and layer not in flags_of:
            args = entry.get("arguments") or shlex.split(entry["command"])
            keep, skip = [args[0]], False
            for a in args[1:]:
                if skip:
                    skip = False
                elif a in ("-o", "-c", "-MF", "-MT", "-MQ"):
                    skip = a != "-c"
                elif a == entry["file"] or a.endswith(".cpp"):
                    pass
                elif not a.startswith(("-MD", "-MMD")):
                    keep.append(a)
            flags_of[layer] = (keep, entry["directory"])

    with tempfile.TemporaryDirectory() as tmp:
        probe = os.path.join(tmp, "probe.cpp")
        for layer, seen in sorted(sees.items()):
            if layer not in flags_of:
                failures.append(f"{layer}: no compile command in the build")
                continue
            args, cwd = flags_of[layer]
            for other, header in sorted(sample.items()):
                with open(probe, "w") as f:
                    f.write(f'#include "{header}"\n')
                run = subprocess.run(args + ["-fsyntax-only", probe], cwd=cwd,
                                     capture_output=True, text=True)
                found = "No such file" not in run.stderr
                if other in seen and (run.returncode != 0):
                    failures.append(f"{layer} cannot include its own or a lower layer's {header}:\n{run.stderr[:800]}")
                elif other not in seen and found:
                    failures.append(f"{layer} can include {header}, from a layer above or beside it")
    for f in failures:
        print(f)
    print(f"layer rule: {len(sees)} layers tried, {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
