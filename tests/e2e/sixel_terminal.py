#!/usr/bin/env python3
"""A terminal that draws sixel images, played on a pseudo-terminal: it says so in its device
attributes and gives its cells' size in pixels. Runs Tintorix on it and checks that the picture
comes as a sixel image at 4:3 with the headless snapshot's colours, that a pointer move sends
again only the changed cells, that nothing is sent while nothing changes, and that both buttons
end the program.

  sixel_terminal.py TINTORIX HEADLESS.PNG
"""
import fcntl
import os
import pty
import re
import select
import struct
import sys
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pane_cells import read_png  # noqa: E402

COLUMNS, ROWS, CELL_W, CELL_H = 80, 25, 10, 20


def decode_sixel(data):
    """(width, height, pixels as a dict (x, y) -> (r, g, b) in 0-255)."""
    m = re.match(rb'\x1bP0;1;0q"1;1;(\d+);(\d+)', data)
    if not m:
        raise AssertionError("a sixel image without its raster attributes")
    width, height = int(m.group(1)), int(m.group(2))
    registers, pixels = {}, {}
    colour, x, band, i = 0, 0, 0, m.end()
    body = data[:-2]
    while i < len(body):
        ch = body[i]
        if ch == ord("#"):
            n = re.match(rb"#(\d+)(?:;2;(\d+);(\d+);(\d+))?", body[i:])
            colour = int(n.group(1))
            if n.group(2) is not None:
                registers[colour] = tuple(round(int(v) * 255 / 100) for v in n.group(2, 3, 4))
            i += n.end()
        elif ch == ord("$"):
            x, i = 0, i + 1
        elif ch == ord("-"):
            x, band, i = 0, band + 6, i + 1
        else:
            count = 1
            if ch == ord("!"):
                n = re.match(rb"!(\d+)", body[i:])
                count, i = int(n.group(1)), i + n.end()
            bits = body[i] - 63
            i += 1
            for _ in range(count):
                for y in range(6):
                    if bits >> y & 1:
                        pixels[(x, band + y)] = registers[colour]
                x += 1
    return width, height, pixels


class Terminal:
    def __init__(self, argv):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            env = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color", "LANG": "C.UTF-8",
                   "PC_DISPLAY": "terminal"}
            os.execve(argv[0], argv, env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ,
                    struct.pack("HHHH", ROWS, COLUMNS, COLUMNS * CELL_W, ROWS * CELL_H))
        self.output = b""
        self.asked = 0

    def read(self, seconds):
        """What the program writes for SECONDS, answering its device attributes query."""
        got, end = b"", time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                break
            ready, _, _ = select.select([self.fd], [], [], left)
            if not ready:
                continue
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            got += chunk
            self.output += chunk
            while self.output.count(b"\x1b[c") > self.asked:
                self.asked += 1
                os.write(self.fd, b"\x1b[?62;4;22c")
        return got

    def write(self, data):
        os.write(self.fd, data)

    def wait(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.read(0.1)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return os.waitstatus_to_exitcode(status)
        return None


def images(data):
    return re.findall(rb"\x1bP0;1;0q.*?\x1b\\", data, re.S)


def main(tintorix, png):
    failures = []
    term = Terminal([tintorix, "nuance", "pas", "sort", "1", "5"])
    first = term.read(2.0)
    shown = images(first)
    if not shown:
        print("no sixel image came")
        return 1
    width, height, pixels = decode_sixel(shown[0])
    # 80 x 24 cells of 10 x 20 pixels (the last row is left alone): the picture at 4:3 is
    # 640 x 480 pixels, from cell 8.
    if (width, height) != (640, 480):
        failures.append(f"the image is {width} x {height}, not 640 x 480")
    if b"\x1b[1;9H" not in first:
        failures.append("the image does not start at row 1, column 9")
    pw, ph, picture = read_png(png)
    wrong = 0
    for px, py in [(126, 220), (300, 80), (270, 20), (20, 20), (265, 180), (95, 245), (200, 400)]:
        x, y = px * width // pw + width // pw // 2, py * height // ph
        got, want = pixels.get((x, y)), picture[py][px]
        if got is None or any(abs(a - b) > 3 for a, b in zip(got, want)):
            wrong += 1
            failures.append(f"pixel {px},{py} of the picture shows {got}, the snapshot has {want}")
    print(f"{len(shown[0])} bytes for the whole picture")

    quiet = term.read(1.0)
    if quiet:
        failures.append(f"{len(quiet)} bytes written while nothing changed")

    # The pointer to the disc's middle: only the cells around the old and the new pointer, the
    # values and the bars change.
    term.write(b"\x1b[<35;21;12M")
    moved = images(term.read(1.0))
    if not moved:
        failures.append("a pointer move sent no image")
    else:
        mw, mh, _ = decode_sixel(moved[-1])
        print(f"a move: {sum(len(m) for m in moved)} bytes, {mw} x {mh} pixels")
        if sum(len(m) for m in moved) >= len(shown[0]) // 2:
            failures.append("a pointer move sent the picture again")

    term.write(b"\x1b[<0;21;12M\x1b[<2;21;12M")
    status = term.wait(5.0)
    if status != 0:
        failures.append(f"both buttons did not end the program (status {status})")
    elif not term.output.rstrip().endswith(b"7"):
        failures.append("the mode's number was not written at the end")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
