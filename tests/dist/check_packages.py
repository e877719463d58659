#!/usr/bin/python3
"""Checks what `make dist` built, as a sysop receives it: each release archive
holds exactly its layout with the repository's files in it and a static,
stripped door for its machine; each Debian package is laid out as Debian
games are, its control fields say its architecture and version, lintian finds
nothing left unexplained; and each door plays a whole call, under qemu-user
where it was built for another machine.

    check_packages.py <dist folder> [arch ...]
"""
import gzip
import hashlib
import hmac
import re
import subprocess
import sys
import tarfile
import tempfile
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
VERSION = (REPO / "VERSION").read_text().splitlines()[0].strip()

# arch: (Debian's name, readelf's machine, ELF class, emulator and its CPU).
# The CPUs are the oldest each build must run on: a Raspberry Pi 3 for
# arm64, a Pi 2 for armhf (qemu refuses the instructions they lack), a
# Pentium III for i386 (where qemu still runs SSE2: only the compiler's
# i686 target keeps that build off it).
ARCHES = {
    "x86_64": ("amd64", "Advanced Micro Devices X86-64", "ELF64", []),
    "aarch64": ("arm64", "AArch64", "ELF64", ["qemu-aarch64", "-cpu", "cortex-a53"]),
    "armhf": ("armhf", "ARM", "ELF32", ["qemu-arm", "-cpu", "cortex-a7"]),
    "i686": ("i386", "Intel 80386", "ELF32", ["qemu-i386", "-cpu", "pentium3"]),
}

failures = []


def machine_code_spelling(line):
    """A spelling-error-in-binary whose word stands in none of the door's own
    source or game files: strings(1) read it out of machine code, which moves
    with every build, so no fixed override could follow it."""
    m = re.match(r"I: zandor: spelling-error-in-binary (\S+) ", line)
    if not m:
        return False
    word = re.compile(rb"\b" + re.escape(m.group(1).encode()) + rb"\b", re.IGNORECASE)
    sources = [p for d in ("src", "assets") for p in (REPO / d).rglob("*") if p.is_file()]
    return not any(word.search(p.read_bytes()) for p in sources)


def check(ok, what):
    if not ok:
        failures.append(what)
        print(f"FAIL: {what}", file=sys.stderr)
    return ok


def files_under(folder, prefix):
    """Relative paths of the files under folder, each after prefix."""
    return {f"{prefix}{p.relative_to(folder)}" for p in folder.rglob("*") if p.is_file()}


def mode_of(source):
    """The mode a shipped file must have: a script stays one."""
    return 0o755 if source.stat().st_mode & 0o111 else 0o644


def shipped(top):
    """What a release ships from the repository, as {path in it: source}:
    the game files, the README, the man page, the examples and the licence
    (whichever of the last three exist). top names where each goes."""
    out = {f"{top['game']}{p.relative_to(REPO / 'assets')}": p
           for p in (REPO / "assets").rglob("*") if p.is_file()}
    out[top["readme"]] = REPO / "README.md"
    if (REPO / "doc" / "zandor.6").exists():
        out[top["man"]] = REPO / "doc" / "zandor.6"
    for kind in ("bbs", "systemd"):
        folder = REPO / "doc" / kind
        if folder.is_dir():
            out.update({f"{top['examples']}{kind}/{p.relative_to(folder)}": p
                        for p in folder.rglob("*") if p.is_file()})
    for licence in ("LICENSE", "COPYING"):
        if (REPO / licence).exists() and "licence" in top:
            out[top["licence"] + licence] = REPO / licence
    return out


def check_door(path, arch):
    """A door for arch, statically linked and stripped: no interpreter, no
    dynamic section, no symbol table."""
    _, machine, elf_class, _ = ARCHES[arch]
    header = subprocess.run(["readelf", "-h", path], capture_output=True, text=True).stdout
    check(re.search(rf"Machine:\s+{re.escape(machine)}$", header, re.M),
          f"{path}: not built for {arch}:\n{header}")
    check(re.search(rf"Class:\s+{elf_class}$", header, re.M), f"{path}: not {elf_class}")
    segments = subprocess.run(["readelf", "-l", "-d", path], capture_output=True, text=True).stdout
    check("INTERP" not in segments and "There is no dynamic section" in segments,
          f"{path}: not statically linked:\n{segments}")
    sections = subprocess.run(["readelf", "-S", "-W", path], capture_output=True, text=True).stdout
    check(not re.search(r"\.(symtab|debug_\w+)\b", sections), f"{path}: not stripped")


def check_archive(dist, arch, work):
    name = f"zandor-{VERSION}-linux-{arch}"
    archive = dist / f"{name}.tar.gz"
    if not check(archive.exists(), f"{archive} was not built"):
        return None
    with tarfile.open(archive) as tar:
        members = tar.getmembers()
    want = shipped({"game": "game/", "readme": "README.md", "man": "zandor.6",
                    "examples": "examples/", "licence": ""})
    for m in members:
        check(m.uid == 0 and m.gid == 0, f"{archive}: {m.name} owned by {m.uid}:{m.gid}")
        check(m.name == name or m.name.startswith(name + "/"),
              f"{archive}: {m.name} outside the top folder {name}/")
        rel = m.name.removeprefix(name + "/")
        mode = 0o755 if m.isdir() or rel == "zandor" else mode_of(want[rel]) if rel in want else None
        check(mode is None or m.mode == mode, f"{archive}: {m.name} has mode {m.mode:o}, not {mode:o}")
    subprocess.run(["tar", "-C", work, "-xzf", archive], check=True)
    top = work / name
    got = files_under(top, "")
    check(got == set(want) | {"zandor"},
          f"{archive}: holds {sorted(got - set(want) - {'zandor'})} it should not, "
          f"lacks {sorted(set(want) - got)}")
    for rel, source in want.items():
        if (top / rel).exists():
            check((top / rel).read_bytes() == source.read_bytes(), f"{archive}: {rel} differs")
    check_door(top / "zandor", arch)
    return top


def check_deb(dist, arch, door, work):
    debarch = ARCHES[arch][0]
    deb = dist / f"zandor_{VERSION}_{debarch}.deb"
    if not check(deb.exists(), f"{deb} was not built"):
        return
    fields = subprocess.run(["dpkg-deb", "-f", deb], capture_output=True, text=True,
                            check=True).stdout
    for field, value in (("Package", "zandor"), ("Version", f"{VERSION}-1"),
                         ("Architecture", debarch), ("Section", "games")):
        check(re.search(rf"^{field}: {re.escape(value)}$", fields, re.M),
              f"{deb}: {field} is not {value}:\n{fields}")
    check(re.search(r"^Maintainer: .+ <.+@.+>$", fields, re.M), f"{deb}: no Maintainer")
    # The door is static: it needs no package at run time, libsodium's included.
    check(not re.search(r"^(Pre-)?Depends:", fields, re.M), f"{deb}: depends on packages:\n{fields}")
    check(re.search(r"^Description: \S.*\n \S", fields, re.M), f"{deb}: no long Description")
    # The layout from the package's own listing: root owns everything, the
    # door is the one program, every other file is plain data.
    listing = subprocess.run(["dpkg-deb", "--contents", deb], capture_output=True, text=True,
                             check=True).stdout.splitlines()
    contents = {}
    for line in listing:
        mode, owner, *_, path = line.split()
        check(owner == "root/root", f"{deb}: {path} owned by {owner}")
        if not mode.startswith("d"):
            contents[path.removeprefix("./")] = mode
    doc = "usr/share/doc/zandor/"
    want = shipped({"game": "usr/share/games/zandor/", "readme": doc + "README.md",
                    "man": "usr/share/man/man6/zandor.6.gz", "examples": doc + "examples/"})
    want_paths = set(want) | {"usr/games/zandor", doc + "copyright", doc + "changelog.Debian.gz",
                              "usr/share/lintian/overrides/zandor"}
    check(set(contents) == want_paths,
          f"{deb}: holds {sorted(set(contents) - want_paths)} it should not, "
          f"lacks {sorted(want_paths - set(contents))}")
    for path, mode in contents.items():
        executable = path == "usr/games/zandor" or path in want and mode_of(want[path]) == 0o755
        want_mode = "-rwxr-xr-x" if executable else "-rw-r--r--"
        check(mode == want_mode, f"{deb}: {path} is {mode}, not {want_mode}")
    root = work / "deb"
    subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    check((root / "usr/games/zandor").read_bytes() == door.read_bytes(),
          f"{deb}: its door is not the release archive's")
    for rel, source in want.items():
        if (root / rel).exists():
            data = (root / rel).read_bytes()
            if rel.endswith(".gz"):
                data = gzip.decompress(data)
            check(data == source.read_bytes(), f"{deb}: {rel} differs from {source}")
    copyright_text = (root / doc / "copyright").read_text()
    check(copyright_text.startswith("Format: https://www.debian.org/doc/packaging-manuals/"),
          f"{deb}: the copyright file is not machine-readable")
    for licence in ("LICENSE", "COPYING"):
        if (REPO / licence).exists():
            lines = [line.strip() for line in (REPO / licence).read_text().splitlines()]
            check(all(line in copyright_text for line in lines if line),
                  f"{deb}: the copyright file does not carry {licence}")
            break
    changelog = gzip.decompress((root / doc / "changelog.Debian.gz").read_bytes()).decode()
    check(changelog.startswith(f"zandor ({VERSION}-1) "),
          f"{deb}: the changelog's version is not the package's:\n{changelog}")
    # Every tag lintian still has is overridden, with the reason beside it.
    lint = subprocess.run(["lintian", "--fail-on", "error,warning,info", "--display-info",
                           "--pedantic", deb], capture_output=True, text=True)
    tags = [line for line in lint.stdout.splitlines() if re.match(r"[EWIPX]: ", line)]
    noise = [line for line in tags if machine_code_spelling(line)]
    for line in noise:
        print(f"{deb}: not the door's text, bytes of its machine code: {line}")
    tags = [line for line in tags if line not in noise]
    check(not tags and (lint.returncode == 0 or noise),
          f"{deb}: lintian (exit {lint.returncode}):\n{lint.stdout}{lint.stderr}")


def check_own_options(label, door, game, emulator, work):
    """The door's own options work on the machine it was built for, and
    --setup finds the game files where this layout put them."""
    def run(*args):
        return subprocess.run([*emulator, str(door), *args], capture_output=True, text=True,
                              timeout=120)
    version = run("--version")
    check(version.returncode == 0 and version.stdout == f"Zandor Cards {VERSION}\n",
          f"{label}: --version said {version.stdout!r} (exit {version.returncode})")
    usage = run("--help")
    check(usage.returncode == 0 and "--setup" in usage.stdout and "/FD" in usage.stdout,
          f"{label}: --help (exit {usage.returncode}) printed {usage.stdout[:200]!r}")
    target = work / ("setup-" + re.sub(r"[^A-Za-z0-9]+", "-", label))
    setup = run("--setup", str(target), "--bbs", "synchronet", "--nodes", "2")
    check(setup.returncode == 0, f"{label}: --setup exit {setup.returncode}: {setup.stderr}")
    if setup.returncode != 0:
        return
    for shipped in sorted(game.iterdir()):
        copied = target / shipped.name
        check(copied.is_file() and copied.read_bytes() == shipped.read_bytes(),
              f"{label}: --setup did not copy {shipped.name} from {game}")
    check((target / "node2.cfg").read_text().startswith("/sbbs/node2/DOOR.SYS"),
          f"{label}: --setup wrote no node2.cfg for Synchronet's second node")


def check_league_signing(label, door, emulator, work):
    """The door signs with the libsodium it was linked with: a hub's merge
    under the emulator issues a month packet whose signature is the
    HMAC-SHA256 of its text under the league key, and whose seed came from
    the machine's random source."""
    key = "the-key-of-a-release-check"
    hub = work / ("league-" + re.sub(r"[^A-Za-z0-9]+", "-", label))
    (hub / "league" / "in").mkdir(parents=True)
    (hub / "league" / "out" / "anchor").mkdir(parents=True)
    (hub / "league.cfg").write_text(
        "league = Release Check\nboard = central\nname = Central\nrole = hub\n"
        f"member = anchor\ninbound = league/in\noutbound = league/out\nkey = {key}\n")
    (hub / "league.cfg").chmod(0o600)
    merge = subprocess.run([*emulator, str(door), "--league-merge", str(hub)],
                           capture_output=True, text=True, timeout=120)
    packets = sorted((hub / "league" / "out" / "anchor").glob("zl*.mon"))
    if not check(merge.returncode == 0 and len(packets) == 1,
                 f"{label}: --league-merge exit {merge.returncode}, month packets {packets}: "
                 f"{merge.stdout}{merge.stderr}"):
        return
    text = packets[0].read_bytes()
    body, _, sig = text.rpartition(b"sig: ")
    want = hmac.new(key.encode(), body, hashlib.sha256).hexdigest().encode()
    check(sig == want + b"\n", f"{label}: the month packet's signature is not its HMAC:\n{text!r}")
    seed = re.search(rb"^seed: ([0-9a-f]{64})$", body, re.M)
    check(seed and len(set(seed.group(1))) > 4, f"{label}: no random seed in {text!r}")


def main():
    dist = Path(sys.argv[1]).resolve()
    arches = sys.argv[2:] or list(ARCHES)
    bad_arches = []
    for arch in arches:
        before = len(failures)
        with tempfile.TemporaryDirectory(prefix=f"zandor-dist-{arch}-") as tmp:
            work = Path(tmp)
            top = check_archive(dist, arch, work)
            if top is not None:
                check_deb(dist, arch, top / "zandor", work)
                emulator = ARCHES[arch][3]
                check_own_options(f"{arch} archive", top / "zandor", top / "game", emulator, work)
                check_league_signing(f"{arch} archive", top / "zandor", emulator, work)
                deb_root = work / "deb"
                if (deb_root / "usr/games/zandor").exists():
                    check_own_options(f"{arch} package", deb_root / "usr/games/zandor",
                                      deb_root / "usr/share/games/zandor", emulator, work)
                call = subprocess.run([sys.executable, "-B", Path(__file__).parent / "foreign_call.py",
                                       top / "zandor", top / "game", *ARCHES[arch][3]])
                check(call.returncode == 0, f"{arch}: the call failed (exit {call.returncode})")
        if len(failures) > before:
            bad_arches.append(arch)
        print(f"{arch}: " + ("FAILED" if arch in bad_arches else "checked"))
    if failures:
        print(f"{len(failures)} checks failed:\n" + "\n".join(failures), file=sys.stderr)
    failed = len(bad_arches)
    print(f"dist: {len(arches) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
