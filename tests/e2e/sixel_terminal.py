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
    """The sixel images in DATA, each with the cell (row, column, 1-based) it starts at."""
    return [(int(m.group(1)), int(m.group(2)), m.group(3))
            for m in re.finditer(rb"\x1b\[(\d+);(\d+)H(\x1bP0;1;0q.*?\x1b\\)", data, re.S)]


def paint(canvas, shown):
    """The images drawn on the terminal's pixels, as the terminal would: the area they cover."""
    area = 0
    for row, column, image in shown:
        width, height, pixels = decode_sixel(image)
        area += width * height
        for (x, y), rgb in pixels.items():
            canvas[((column - 1) * CELL_W + x, (row - 1) * CELL_H + y)] = rgb
    return area


def main(tintorix, png):
    failures = []
    term = Terminal([tintorix, "nuance", "pas", "sort", "1", "5"])
    first = term.read(2.0)
    shown = images(first)
    if not shown:
        print("no sixel image came")
        return 1
    # 80 x 24 cells of 10 x 20 pixels (the last row is left alone): the picture at 4:3 is
    # 640 x 480 pixels from cell 9, one image at first.
    row, column, image = shown[0]
    width, height, _ = decode_sixel(image)
    if (row, column, width, height) != (1, 9, 640, 480):
        failures.append(f"the first image is {width} x {height} at {row},{column}")
    canvas = {}
    paint(canvas, shown)
    pw, ph, picture = read_png(png)
    left = 8 * CELL_W
    for px, py in [(126, 220), (300, 80), (270, 20), (20, 20), (265, 180), (95, 245), (200, 400)]:
        x, y = left + px * 640 // pw + 640 // pw // 2, py * 480 // ph
        got, want = canvas.get((x, y)), picture[py][px]
        if got is None or any(abs(a - b) > 3 for a, b in zip(got, want)):
            failures.append(f"pixel {px},{py} of the picture shows {got}, the snapshot has {want}")

    quiet = term.read(1.0)
    if quiet:
        failures.append(f"{len(quiet)} bytes written while nothing changed")

    # The pointer to the disc's middle: only the cells around the old and the new pointer, the
    # values and the bars change.
    term.write(b"\x1b[<35;21;12M")
    moved = images(term.read(1.0))
    area = paint(canvas, moved)
    print(f"a move: {sum(len(m[2]) for m in moved)} bytes in {len(moved)} images, "
          f"{area} pixels of {640 * 480}")
    if not moved:
        failures.append("a pointer move sent no image")
    elif area >= 640 * 480 // 3:
        failures.append("a pointer move sent most of the picture again")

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
