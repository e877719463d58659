#!/usr/bin/python3
"""The door as a BBS on Linux starts it with "/FD" on a pty that is the
door's controlling terminal (the usual set-up: the door has no local screen).

- A DOOR.SYS whose line 1 is COM0: (a local logon, as some packages write it
  for every node) plays on that pty: the opening screen reaches it, keys are
  read from it, and the drop file goes back with COM0: as it was.
- A start-up failure (a missing drop file, a drop-file name the door does not
  know) is shown on the caller's screen before the door ends, and leaves its
  line in TESSLY.ERR.
- Started outside its directory, the door says on the caller's screen which
  game file it missed and where it looked, and logs the same.

    startup_call.py <zandor>
"""
import re
import sys

import caller as C
import door_files
import play

CALLER = "John Q Public"


def set_drop_path(bbs, path):
    cfg = bbs.cfg.read_bytes().decode("cp437").split("\r\n")
    cfg[0] = str(path)
    bbs.cfg.write_bytes("\r\n".join(cfg).encode("cp437"))


def log_lines(path):
    assert path.exists(), f"no {path}"
    return door_files.text_lines(path)


def local_logon_plays_on_the_pty(door):
    with C.Bbs(door, com_port_line="COM0:") as bbs:
        bbs.listen("ctty")
        line = bbs.plain_socket()
        play.to_calendar(line)
        play.choose_day(line, 5)
        credits = play.play_hand(line, 3)
        play.quit_day(line)
        play.leave(line, False, CALLER, credits)
        door_files.check_call_ended(bbs, line, CALLER, 5, credits)
        assert not (bbs.game / "TESSLY.ERR").exists(), (bbs.game / "TESSLY.ERR").read_text()
        print("ok: a DOOR.SYS saying COM0: plays on the pty under /FD")


# (what is wrong, the drop-file path, what the caller is shown, the log line)
FAILURES = [
    ("a missing drop file", "node1/NOSUCH/DOOR.SYS",
     [r"Error reading System File!!", r"ERROR! File not found  Aborting\.\.\.\.\.\.\.",
      r"DOOR\.SYS not found"],
     r"^Tessaly: ERROR #  53  in Line 30  ON \d\d-\d\d-\d{4} AT \d\d:\d\d:\d\d  /.*/node1/NOSUCH/DOOR\.SYS not found$"),
    ("a drop-file name the door does not know", "node1/DOOR.TXT",
     [r"Configuration error!  You must specify the path to one of the following:",
      r"DORINFOx\.DEF, SFDOORS\.DAT, GTUSER\.BBS or TRIBBS\.SYS"],
     r"^Tessaly: ERROR #  102  in Line 2  ON .* no drop-file name at the end of .*DOOR\.TXT$"),
]


def failure_reaches_the_caller(door, what, drop, shown, logged):
    with C.Bbs(door) as bbs:
        given = bbs.drop.read_bytes()
        set_drop_path(bbs, bbs.root / drop)
        bbs.listen("ctty")
        line = bbs.plain_socket()
        for regex in shown:
            line.wait_for(regex, timeout=10)
        assert b"\x1b" not in line.screen.raw, f"{what}: ANSI before the terminal was asked"
        # The caller reads which file, never where the board keeps it.
        assert str(bbs.root).encode() not in line.screen.raw, f"{what}: a path shown to the caller"
        line.wait_closed(timeout=10)
        bbs.wait_door_gone()
        bbs.check_door_ended_cleanly()
        lines = log_lines(bbs.game / "TESSLY.ERR")
        assert len(lines) == 1 and re.search(logged, lines[0]), f"{what}: TESSLY.ERR {lines}"
        assert bbs.drop.read_bytes() == given, f"{what}: the drop file was written to"
        print(f"ok: {what} is shown to the caller on the pty and logged")


def missing_game_files_are_named(door):
    with C.Bbs(door) as bbs:
        # The BBS's entry has no working directory: the door runs where the
        # BBS itself runs, here the folder above the door's.
        script = bbs.root / "elsewhere.sh"
        script.write_text(
            "#!/bin/sh\n"
            f"echo $$ > '{bbs.pid_file}'\n"
            f"cd '{bbs.root}' || exit 1\n"
            f"exec '{bbs.door}' '{bbs.cfg}' /FD\n")
        script.chmod(0o755)
        bbs.port = C.free_port()
        bbs.socat = bbs._spawn(
            ["socat", "-d", "-d", "-d", "-t", "0.05",
             f"TCP-LISTEN:{bbs.port},bind=127.0.0.1,reuseaddr",
             f"EXEC:{script},{C.Bbs.EXEC_OPTIONS['ctty']}"], "socat-elsewhere.log")
        bbs._wait_log("socat-elsewhere.log", r"listening on", "listener")
        line = bbs.plain_socket()
        where = f"open.fil not found in {bbs.root} (the current directory)"
        line.wait_for(r"ERROR! File not found  Aborting\.\.\.\.\.\.\.", timeout=15)
        told = "open.fil not found in the door's directory"
        line.wait_for(re.escape(told))
        line.wait_closed(timeout=10)
        bbs.wait_door_gone()
        bbs.check_door_ended_cleanly()
        # The caller reads which file; where it was looked for is the sysop's.
        assert str(bbs.root).encode() not in line.screen.raw, \
            f"the caller's screen shows the board's folder:\n{line.screen.dump()}"
        lines = log_lines(bbs.root / "TESSLY.ERR")
        assert len(lines) == 1 and re.fullmatch(
            r"Tessaly: ERROR #  53  in Line 20  ON \d\d-\d\d-\d{4} AT \d\d:\d\d:\d\d  "
            + re.escape(where), lines[0]), f"TESSLY.ERR: {lines}"
        assert not (bbs.game / "TESSLY.ERR").exists()
        print("ok: a door started outside its directory names the missing file, and the log where")


def main():
    C.require_tools("socat")
    door = sys.argv[1]
    local_logon_plays_on_the_pty(door)
    for case in FAILURES:
        failure_reaches_the_caller(door, *case)
    missing_game_files_are_named(door)


if __name__ == "__main__":
    main()
