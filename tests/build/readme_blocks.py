#!/usr/bin/python3
"""The README's sample entries are the files under doc/ that --setup prints.

Each `<!-- doc/NAME -->` line is followed by a fenced block that must equal
doc/NAME byte for byte, and every file of doc/bbs and doc/systemd is shown so
at least once.

Usage: readme_blocks.py <source dir>
"""
import os
import re
import sys


def main():
    src = sys.argv[1]
    with open(os.path.join(src, "README.md"), encoding="utf-8") as f:
        lines = f.read().split("\n")
    failures, shown = [], set()
    for number, line in enumerate(lines):
        mark = re.fullmatch(r"<!-- (doc/\S+) -->", line)
        if not mark:
            continue
        name = mark.group(1)
        shown.add(name)
        if number + 1 >= len(lines) or not lines[number + 1].startswith("```"):
            failures.append(f"README.md:{number + 1}: {name}: no fenced block follows")
            continue
        end = next((i for i in range(number + 2, len(lines)) if lines[i] == "```"), None)
        if end is None:
            failures.append(f"README.md:{number + 1}: {name}: the block never ends")
            continue
        block = "\n".join(lines[number + 2:end]) + "\n"
        path = os.path.join(src, name)
        if not os.path.isfile(path):
            failures.append(f"README.md:{number + 1}: {name} does not exist")
            continue
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if block != text:
            failures.append(f"README.md:{number + 1}: the block differs from {name}")
    for folder in ("doc/bbs", "doc/systemd"):
        for name in sorted(os.listdir(os.path.join(src, folder))):
            if f"{folder}/{name}" not in shown:
                failures.append(f"{folder}/{name} is shown nowhere in README.md")
    for failure in failures:
        print(failure)
    print(f"{len(shown)} blocks checked" if not failures else f"{len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
