#!/usr/bin/python3
"""With /RAW the door's TCP socket carries plain data, for a BBS that speaks
telnet to the caller itself and relays what the door sends as data.

The BBS here does what such a BBS does for a door on a socket: it listens on
a local port of its own, a bridge connects to it and hands the door that
socket (through DOOR32.SYS, comm type 2 and the descriptor, or as standard
input/output), and the BBS relays between the door and its telnet caller,
doubling every 0xFF the door sends and passing the caller's data on with
telnet commands taken out. A telnet negotiation from the door would reach the
caller's screen as text, and a 0xFF the door doubled would arrive twice.

- DOOR32.SYS with the socket, "/RAW": the caller's Enter is CR NUL;
- DOOR.SYS, socat as the bridge handing the socket over as standard
  input/output, "/FD /RAW": Enter is CR LF, and the DOOR.SYS comes back
  whole, its seconds left matching its minutes.

    raw_socket_call.py <zandor>
"""
import select
import socket
import subprocess
import sys
import threading

import caller as C
import door32_call
import door_files
import play

IAC = 0xFF


class RelayingBbs:
    """The BBS's side: the caller's telnet connection and the door's socket,
    and every byte the door sent, as it sent it."""

    def __init__(self):
        self.caller_listener = socket.create_server(("127.0.0.1", 0))
        self.door_listener = socket.create_server(("127.0.0.1", 0))
        self.caller_port = self.caller_listener.getsockname()[1]
        self.door_port = self.door_listener.getsockname()[1]
        self.from_door = bytearray()
        self.caller_sock = None
        self.thread = None

    def accept_caller(self):
        self.caller_listener.settimeout(5)
        self.caller_sock, _ = self.caller_listener.accept()

    def relay(self):
        """Accepts the bridge's connection and relays until either side ends."""
        self.door_listener.settimeout(10)
        door_sock, _ = self.door_listener.accept()
        self.thread = threading.Thread(target=self._relay, args=(door_sock,), daemon=True)
        self.thread.start()

    def _relay(self, door_sock):
        caller_sock, pending = self.caller_sock, b""
        try:
            while True:
                ready, _, _ = select.select([door_sock, caller_sock], [], [], 30)
                if not ready:
                    return
                if door_sock in ready:
                    data = door_sock.recv(65536)
                    if not data:
                        return
                    self.from_door += data
                    caller_sock.sendall(data.replace(b"\xff", b"\xff\xff"))
                if caller_sock in ready:
                    data = caller_sock.recv(65536)
                    if not data:
                        return
                    keys, pending = self._caller_data(pending + data)
                    door_sock.sendall(keys)
        except OSError:
            return
        finally:
            # The door's end closes the caller's line here (a real BBS would
            # take the caller back); the caller's hang-up closes the door's.
            door_sock.close()
            caller_sock.close()

    @staticmethod
    def _caller_data(data):
        """The caller's telnet stream as data: 0xFF undoubled, commands out."""
        out, i = bytearray(), 0
        while i < len(data):
            if data[i] != IAC:
                out.append(data[i])
                i += 1
            elif i + 1 >= len(data):
                break
            elif data[i + 1] == IAC:
                out.append(IAC)
                i += 2
            elif 0xFB <= data[i + 1] <= 0xFE:
                if i + 2 >= len(data):
                    break
                i += 3
            else:
                i += 2
        return bytes(out), data[i:]

    def close(self):
        self.caller_listener.close()
        self.door_listener.close()


def door_script(bbs, args):
    script = bbs.root / "door-raw.sh"
    script.write_text(
        "#!/bin/sh\n"
        f"echo $$ > '{bbs.pid_file}'\n"
        f"cd '{bbs.game}' || exit 1\n"
        f"exec '{bbs.door}' '{bbs.cfg}' {args}\n")
    script.chmod(0o755)
    return script


def door32_bridge(bbs, relay):
    """Connects to the BBS's door port and starts the door with that socket
    named in DOOR32.SYS; returns the drop file and its bytes as written."""
    sock = socket.create_connection(("127.0.0.1", relay.door_port), timeout=5)
    fd = sock.fileno()
    drop = door32_call.door32(bbs, 2, fd)
    log = open(bbs.root / "door.log", "wb")
    proc = subprocess.Popen([str(door_script(bbs, "/RAW"))], stdin=subprocess.DEVNULL,
                            stdout=log, stderr=log, pass_fds=(fd,), start_new_session=True,
                            preexec_fn=C._die_with_parent)
    log.close()
    bbs.procs.append(proc)
    # The door holds the socket now; the BBS sees its end when the door ends.
    sock.close()
    return drop, drop.read_bytes()


def socat_bridge(bbs, relay):
    """socat as the bridge, as the sysop's guide has it: it connects and runs
    the door with the socket as standard input/output."""
    script = door_script(bbs, "/FD /RAW")
    bbs._spawn(["socat", f"TCP:127.0.0.1:{relay.door_port}", f"EXEC:{script},nofork"],
               "socat-bridge.log")
    return None, None


def call(door, how):
    with C.Bbs(door) as bbs:
        relay = RelayingBbs()
        try:
            # One byte 0xFF on the opening screen: it must reach the caller once.
            opening = bbs.game / "open0.ans"
            opening.write_bytes(opening.read_bytes() + b"\xff")
            line = C.raw_telnet_caller(relay.caller_port)
            bbs.callers.append(line)
            relay.accept_caller()
            if how == "stdio":
                # Seconds that do not match the minutes: they come back from
                # the minutes left, as the BBS may read either.
                bbs.drop_lines[17] = "3599"
                bbs.new_call()
            line.enter = b"\r\0" if how == "door32" else b"\r\n"
            drop, given = (door32_bridge if how == "door32" else socat_bridge)(bbs, relay)
            relay.relay()
            door32_call.short_game(line)
            line.wait_closed()
            bbs.wait_door_gone()
            bbs.check_door_ended_cleanly()
            relay.thread.join(5)

            assert relay.from_door.count(b"\xff") == 1, \
                f"the door sent telnet on a plain socket: {bytes(relay.from_door[:120])!r}"
            got = line.screen.raw.count(b"\xff")
            assert got == 1 and not line.commands, f"the caller got {got} bytes 0xFF"
            assert not (bbs.game / "TESSLY.ERR").exists(), (bbs.game / "TESSLY.ERR").read_text()
            if how == "door32":
                assert drop.read_bytes() == given, "DOOR32.SYS was written to"
            else:
                door_files.check_drop_written_back(bbs)
            print(f"ok: {how}: plain data on the socket, one 0xFF, Enter as "
                  f"{line.enter!r} once")
        finally:
            relay.close()


def main():
    C.require_tools("socat")
    call(sys.argv[1], "door32")
    call(sys.argv[1], "stdio")


if __name__ == "__main__":
    main()
