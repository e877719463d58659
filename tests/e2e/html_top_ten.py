#!/usr/bin/python3
"""The top ten's web page as a browser shows it. A caller leaves the game over
telnet with socat as the BBS; the door rewrites the bulletins from a top ten
whose names try to be markup (a script, an image with an error handler) and
hold CP437 letters. Headless Chromium then loads ZDR.HTM: the DOM it built
must hold the ten places with their names as text and their totals, and no
script may have run; its screenshot must show each part in the colour of the
ANSI bulletin, on black.

    html_top_ten.py <zandor>

Chromium is found on PATH (chromium, chromium-browser) or named in $CHROMIUM;
without it the test is skipped.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from html.parser import HTMLParser
from pathlib import Path

import caller as C
import play

# Scripts that would retitle the page if they ever ran.
SCRIPT_NAME = b'<script>document.title="RAN"</script>'
HANDLER_NAME = b"<img src=x onerror=\"document.title='RAN'\">"
PLACES = [
    (9000, SCRIPT_NAME),
    (8000, HANDLER_NAME),
    (7000, b'Ann & "Bo" O\'Neil'),
    (6000, b"Jos\x82 M\x81ller"),
    (5000, b"Mary Ann"),
    (4000, b"Fred Jones III"),
    (3000, b"Anna Lee"),
    (2000, b"Bo"),
    (1000, b"Cy"),
    (500, b"Di"),
]
TITLE = "Zandor Cards Top Ten Scores"
PAGE_TAGS = {"html", "head", "meta", "title", "style", "body", "main", "h1", "p", "hr", "table",
             "tbody", "tr", "td"}
PAGE_ATTRIBUTES = {"lang", "charset", "name", "content", "style"}

# The PC colours of the ANSI bulletin: title 15, stamp 10, rules 14, place 1
# 12, the other places 11, all on 0.
PC_RGB = {0: (0, 0, 0), 10: (0x55, 0xFF, 0x55), 11: (0x55, 0xFF, 0xFF), 12: (0xFF, 0x55, 0x55),
          14: (0xFF, 0xFF, 0x55), 15: (0xFF, 0xFF, 0xFF)}


def chromium():
    for name in (os.environ.get("CHROMIUM"), "chromium", "chromium-browser"):
        if name and shutil.which(name):
            return shutil.which(name)
    print("SKIP: chromium is not installed (tools/install-deps installs it)")
    sys.exit(C.SKIP)


def browse(browser, page, *what):
    """Runs headless Chromium on the page with a fresh profile; returns stdout."""
    with tempfile.TemporaryDirectory(prefix="zandor-chromium-") as profile:
        argv = [browser, "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-quic", f"--user-data-dir={profile}", *what,
                page.as_uri()]
        if os.geteuid() == 0:  # Chromium will not start as root with its sandbox
            argv.insert(1, "--no-sandbox")
        done = subprocess.run(argv, capture_output=True, timeout=120)
        assert done.returncode == 0, f"chromium failed ({done.returncode}):\n" + \
            done.stderr.decode(errors="replace")[-2000:]
        return done.stdout.decode()


class Dom(HTMLParser):
    """The parts of the dumped DOM the test looks at."""

    def __init__(self):
        super().__init__()
        self.tags, self.attributes, self.rows = [], [], []
        self.title = self.h1 = self.style = ""
        self._in = None

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        self.attributes += [name for name, _ in attrs]
        if tag == "tr":
            self.rows.append([])
        elif tag == "td":
            self.rows[-1].append("")
        self._in = tag

    def handle_endtag(self, tag):
        self._in = None

    def handle_data(self, data):
        if self._in == "td":
            self.rows[-1][-1] += data
        elif self._in == "title":
            self.title += data
        elif self._in == "h1":
            self.h1 += data
        elif self._in == "style":
            self.style += data


def png_pixels(data):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and not interlace, f"PNG kind {header}"
    channels = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        at = y * (stride + 1)
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                nearest = min((abs(p - left), 0, left), (abs(p - up), 1, up),
                              (abs(p - corner), 2, corner))[2]
                line[i] = (line[i] + nearest) & 0xFF
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, channels)])
        previous = line
    return width, height, rows


def colour_rows(rows):
    """For each PC colour of the bulletin, the pixel rows (y) it is drawn on."""
    found = {c: [] for c in PC_RGB}
    for y, row in enumerate(rows):
        counts = {c: 0 for c in PC_RGB}
        for pixel in row:
            for c, rgb in PC_RGB.items():
                if pixel == rgb:
                    counts[c] += 1
        for c, n in counts.items():
            if n >= 3:
                found[c].append(y)
    return found


def leave_at_once(bbs):
    """A call that picks no day: the leaving path rewrites the bulletins."""
    bbs.listen("socket")
    line = bbs.raw_telnet()
    play.to_calendar(line)
    line.type_line("q")
    line.wait_for(r"Would you like to see the Top Ten List\? \[Y/n\]")
    line.key("n")
    play.goodbye(line)
    bbs.wait_door_gone(timeout=5)
    bbs.check_door_ended_cleanly()


NAME_WIDTH = 20


def check_dom(browser, page):
    dom = Dom()
    dom.feed(browse(browser, page, "--dump-dom"))
    assert dom.title == TITLE, f"page title {dom.title!r}: a name's script ran"
    assert dom.h1 == TITLE, f"heading {dom.h1!r}"
    # Self-contained and inert: nothing to run, load or follow, and no name
    # turned into a tag or an attribute.
    assert set(dom.tags) <= PAGE_TAGS, f"tags beyond a plain page: {set(dom.tags) - PAGE_TAGS}"
    assert set(dom.attributes) <= PAGE_ATTRIBUTES, \
        f"attributes beyond a plain page: {set(dom.attributes) - PAGE_ATTRIBUTES}"
    assert not re.search(r"url\(|@import", dom.style), f"the style fetches: {dom.style}"
    # Names are kept at the player register's 20 columns, one byte each.
    expected = [[f"{p}.", name[:NAME_WIDTH].decode("cp437"), str(score)]
                for p, (score, name) in enumerate(PLACES, 1)]
    assert dom.rows == expected, f"the places as shown:\n{dom.rows}\nexpected:\n{expected}"


def check_screenshot(browser, page, work):
    shot = work / "top.png"
    browse(browser, page, f"--screenshot={shot}", "--window-size=900,900",
           "--hide-scrollbars")
    width, height, rows = png_pixels(shot.read_bytes())
    found = colour_rows(rows)
    black = sum(1 for row in rows for pixel in row if pixel == PC_RGB[0])
    assert black > width * height // 2, "the page is not on black"
    for c in PC_RGB:
        assert found[c], f"nothing in PC colour {c} {PC_RGB[c]} on the screenshot ({shot})"
    # Top to bottom: title, stamp, rule, place 1, places 2 to 10, rule.
    title, stamp, rule, first, others = (found[c] for c in (15, 10, 14, 12, 11))
    assert max(title) < min(stamp) < min(rule) < min(first) < max(first) < min(others), \
        f"the parts are out of order or in the wrong colours ({shot}): " + \
        str({c: (min(v), max(v)) for c, v in found.items() if c})
    assert max(others) < max(rule), f"no closing rule below the places ({shot})"


def main():
    browser = chromium()
    C.require_tools("socat")
    with C.Bbs(sys.argv[1]) as bbs:
        data = [b"ZDR.BLT"] + [b" %d ,%s" % (score, name) for score, name in PLACES]
        (bbs.game / "ZDR.BUL").write_bytes(b"".join(line + b"\r\n" for line in data))
        leave_at_once(bbs)
        page = bbs.game / "ZDR.HTM"
        assert page.exists(), f"no ZDR.HTM beside the bulletins: {sorted(os.listdir(bbs.game))}"
        text = page.read_bytes().decode("utf-8")
        assert re.search(r"Last updated on \d\d-\d\d-\d{4} at \d\d:\d\d", text), text
        check_dom(browser, page)
        print("ok: Chromium shows the ten places, the names as text, and ran no script")
        check_screenshot(browser, page, bbs.root)
        print("ok: the screenshot shows the bulletin's colours in its order, on black")


if __name__ == "__main__":
    main()
