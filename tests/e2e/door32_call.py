#!/usr/bin/python3
"""DOOR32.SYS names the caller's line itself.

- comm type 2 with the socket the BBS keeps open for the door on descriptor 5
  (socat hands over the TCP socket; the door is started without /FD): the door
  speaks telnet on it, and the real telnet client plays a hand.
- comm type 1 with descriptor 3 open on the terminal the door runs on (no
  /FD): that terminal is the caller's, so the sysop's screen and keys must not
  be on it; the status rows never show and F5 (the sysop's shell) does
  nothing.

- comm type 2 with handle -1 and "/FD", as a BBS that runs the door on a pty
  writes it: the socket is not the door's, standard input/output is, and the
  real telnet client plays a hand through socat's pty.

Nothing is written back to DOOR32.SYS.

    door32_call.py <zandor>
"""
import os
import sys

import caller as C
import play

CALLER = "John Q Public"


def door32(bbs, comm_type, handle):
    """A DOOR32.SYS beside the DOOR.SYS, and the configuration naming it."""
    path = bbs.root / "node1" / "DOOR32.SYS"
    lines = [str(comm_type), str(handle), "38400", "Example BBS v2.10", "1", CALLER.upper(),
             "JQP", "110", "59", "1", "1"]
    path.write_bytes("".join(line + "\r\n" for line in lines).encode("cp437"))
    cfg = bbs.cfg.read_bytes().decode("cp437").split("\r\n")
    cfg[0] = str(path)
    bbs.cfg.write_bytes("\r\n".join(cfg).encode("cp437"))
    return path


def door_script(bbs, before_exec):
    script = bbs.root / "door32.sh"
    script.write_text(
        "#!/bin/sh\n"
        f"echo $$ > '{bbs.pid_file}'\n"
        f"cd '{bbs.game}' || exit 1\n"
        f"{before_exec}\n"
        f"exec '{bbs.door}' '{bbs.cfg}'\n")
    script.chmod(0o755)
    return script


def short_game(line):
    play.to_calendar(line)
    play.choose_day(line, 4)
    credits = play.play_hand(line, 1)
    play.quit_day(line)
    play.leave(line, False, CALLER, credits)


def telnet_on_a_named_socket(door):
    with C.Bbs(door) as bbs:
        drop = door32(bbs, 2, 5)
        given = drop.read_bytes()
        script = door_script(bbs, "exec 5<&0 0</dev/null 1>/dev/null")
        bbs.port = C.free_port()
        bbs.socat = bbs._spawn(
            ["socat", "-d", "-d", "-d", "-t", "0.05",
             f"TCP-LISTEN:{bbs.port},bind=127.0.0.1,reuseaddr", f"EXEC:{script},nofork"],
            "socat-door32.log")
        bbs._wait_log("socat-door32.log", r"listening on", "listener")
        telnet = bbs.telnet(answer_cursor_requests=True)
        short_game(telnet)
        telnet.wait_closed()
        bbs.wait_door_gone()
        bbs.check_door_ended_cleanly()
        assert drop.read_bytes() == given, "DOOR32.SYS was written to"
        assert not (bbs.game / "TESSLY.ERR").exists(), (bbs.game / "TESSLY.ERR").read_text()
        print("ok: telnet on the socket DOOR32.SYS names")


def serial_on_the_doors_own_terminal(door):
    with C.Bbs(door) as bbs:
        drop = door32(bbs, 1, 3)
        given = drop.read_bytes()
        script = door_script(bbs, "exec 3<>/dev/tty")
        env = dict(os.environ, TERM="xterm", LANG="C.UTF-8")
        line = C.PexpectCaller(str(script), [], env, answer_cursor_requests=True)
        bbs.callers.append(line)
        play.opening(line)
        # F5 as a terminal sends it: on the sysop's keyboard it would start a
        # shell on this very terminal.
        line.send(b"\x1b[15~")
        line.settle()
        assert "$" not in line.screen.row(1) and "#" not in line.screen.row(1), line.screen.dump()
        play.skip_instructions(line)
        play.calendar(line)
        play.choose_day(line, 4)
        credits = play.play_hand(line, 1)
        assert not line.screen.row(24) and not line.screen.row(25), \
            "the sysop's status rows reached the caller:\n" + line.screen.dump()
        play.quit_day(line)
        play.leave(line, False, CALLER, credits)
        line.wait_closed()
        bbs.wait_door_gone()
        assert drop.read_bytes() == given, "DOOR32.SYS was written to"
        assert not (bbs.game / "TESSLY.ERR").exists(), (bbs.game / "TESSLY.ERR").read_text()
        print("ok: serial on the door's own terminal, without the sysop's screen or keys")


def telnet_type_without_a_handle_on_stdio(door):
    with C.Bbs(door) as bbs:
        drop = door32(bbs, 2, -1)
        given = drop.read_bytes()
        bbs.listen("pty")
        # socat does no telnet on a pty: the client's terminal answers the
        # cursor request only at Enter, and DOOR32.SYS says ANSI already.
        telnet = bbs.telnet(answer_cursor_requests=False)
        short_game(telnet)
        telnet.wait_closed()
        bbs.wait_door_gone()
        bbs.check_door_ended_cleanly()
        assert drop.read_bytes() == given, "DOOR32.SYS was written to"
        assert not (bbs.game / "TESSLY.ERR").exists(), (bbs.game / "TESSLY.ERR").read_text()
        print("ok: comm type 2, handle -1 and /FD: the call on standard input/output")


def main():
    C.require_tools("telnet", "socat")
    telnet_on_a_named_socket(sys.argv[1])
    serial_on_the_doors_own_terminal(sys.argv[1])
    telnet_type_without_a_handle_on_stdio(sys.argv[1])


if __name__ == "__main__":
    main()
