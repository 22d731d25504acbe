#!/usr/bin/env python3
"""Half-block pictures in a terminal, checked against a PNG snapshot.

  pane_cells.py compare PNG CAPTURE COLUMNS ROWS
      CAPTURE is `tmux capture-pane -p -e` of a COLUMNS x ROWS terminal showing the picture in
      upper half blocks. The picture must fill the monitor's 4:3 in the middle of the terminal
      (two picture units a cell, one above the other), and every cell's two colours must be the
      256-colour entries nearest to the PNG's average colour under each half.
  pane_cells.py is CAPTURE COLUMN ROW R G B
      The top half of the cell (1-based column and row) shows a colour within 60 of R G B in
      every component.
  pane_cells.py pixel COLUMNS ROWS COLUMN ROW WIDTH HEIGHT
      The pixel of a WIDTH x HEIGHT picture under the middle of the cell (1-based column and
      row) of a COLUMNS x ROWS terminal, as "x y": where a click there lands.
  pane_cells.py render CAPTURE OUT.PNG
      The capture as a picture (8 x 16 pixels a cell), to look at.
"""
import os
import sys

# The PNG reading and writing of the screenshot tool, shared rather than copied.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import monitor_shape  # noqa: E402


def read_png(path):
    """The snapshot's pixels as rows of (r, g, b) tuples."""
    width, height, rows = monitor_shape.read_png(path)
    return width, height, [[tuple(row[x * 3:x * 3 + 3]) for x in range(width)] for row in rows]


def write_png(path, width, height, rows):
    monitor_shape.write_png(path, width, height, [bytes(v for px in row for v in px) for row in rows])


def xterm_rgb(n):
    if n < 16:
        base = [(0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205),
                (0, 205, 205), (229, 229, 229), (127, 127, 127), (255, 0, 0), (0, 255, 0),
                (255, 255, 0), (92, 92, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
        return base[n]
    if n < 232:
        levels = [0, 95, 135, 175, 215, 255]
        n -= 16
        return levels[n // 36], levels[n // 6 % 6], levels[n % 6]
    v = 8 + 10 * (n - 232)
    return v, v, v


def distance(a, b):
    return sum((x - y) ** 2 for x, y in zip(a, b))


def nearest_distance(rgb):
    return min(distance(rgb, xterm_rgb(n)) for n in range(16, 256))


def parse_capture(text):
    """Cells of each row as (character, foreground, background); colours are 256-colour
    indexes, or None for the terminal's default."""
    grid = []
    for line in text.split("\n"):
        cells, fg, bg, i = [], None, None, 0
        while i < len(line):
            if line[i] == "\x1b" and line[i + 1:i + 2] == "[":
                j = line.index("m", i)
                params = [int(p) if p else 0 for p in line[i + 2:j].split(";")]
                k = 0
                while k < len(params):
                    p = params[k]
                    if p == 0:
                        fg = bg = None
                    elif p in (38, 48) and k + 2 < len(params) and params[k + 1] == 5:
                        if p == 38:
                            fg = params[k + 2]
                        else:
                            bg = params[k + 2]
                        k += 2
                    elif 30 <= p <= 37:
                        fg = p - 30
                    elif 40 <= p <= 47:
                        bg = p - 40
                    elif p == 39:
                        fg = None
                    elif p == 49:
                        bg = None
                    k += 1
                i = j + 1
                continue
            cells.append((line[i], fg, bg))
            i += 1
        grid.append(cells)
    return grid


def halves(cell):
    """The colours of a cell's top and bottom halves (None: not a picture cell)."""
    ch, fg, bg = cell
    if ch == "\u2580" and fg is not None and bg is not None:
        return fg, bg
    if ch == " " and bg is not None and bg >= 16:
        return bg, bg
    return None


def fit(columns, rows):
    """The monitor's 4:3 in half-cell units (square ones, cells being twice as tall as wide):
    left, top, width, height."""
    units = min(columns / 4, 2 * rows / 3)
    fit_w, fit_h = round(4 * units), round(3 * units)
    return (columns - fit_w) // 2, (2 * rows - fit_h) // 2, fit_w, fit_h


def pixel(columns, rows, column, row, width, height):
    left, top, fit_w, fit_h = fit(columns, rows)
    # The middle of a cell is the border between its halves.
    x = int((column - 1 - left + 0.5) * width // fit_w)
    y = int((2 * (row - 1) + 1 - top) * height // fit_h)
    print(min(max(x, 0), width - 1), min(max(y, 0), height - 1))
    return 0


def compare(png, capture, columns, rows):
    width, height, pixels = read_png(png)
    grid = parse_capture(open(capture, encoding="utf-8").read())
    left, top, fit_w, fit_h = fit(columns, rows)
    failures, checked = [], 0
    for r in range(rows):
        for c in range(columns):
            cell = grid[r][c] if r < len(grid) and c < len(grid[r]) else (" ", None, None)
            shown = halves(cell)
            inside_columns = left <= c < left + fit_w
            inside_rows = top // 2 <= r < (top + fit_h + 1) // 2
            if not (inside_columns and inside_rows):
                if shown is not None:
                    failures.append(f"cell {c},{r} outside the picture shows {shown}")
                continue
            if shown is None:
                # tmux leaves out the colour of cells cleared to the end of a line (curses clears
                # a row's black end that way): those must be black in the picture.
                if cell != (" ", None, None):
                    failures.append(f"cell {c},{r} inside the picture is not a half block: {cell}")
                    continue
                shown = (16, 16)
            for half, colour in zip((0, 1), shown):
                u = 2 * r + half - top
                if not 0 <= u < fit_h:
                    continue
                x0, x1 = (c - left) * width // fit_w, max((c - left + 1) * width // fit_w, (c - left) * width // fit_w + 1)
                y0, y1 = u * height // fit_h, max((u + 1) * height // fit_h, u * height // fit_h + 1)
                n = (x1 - x0) * (y1 - y0)
                avg = tuple(round(sum(pixels[y][x][k] for y in range(y0, y1) for x in range(x0, x1)) / n)
                            for k in range(3))
                checked += 1
                if distance(xterm_rgb(colour), avg) > nearest_distance(avg) + 64:
                    failures.append(f"cell {c},{r} half {half}: shows {colour} {xterm_rgb(colour)}, "
                                    f"the PNG has {avg} there")
    for f in failures[:20]:
        print(f)
    print(f"{checked} halves checked, {len(failures)} wrong")
    return 1 if failures or checked == 0 else 0


def render(capture, out):
    grid = parse_capture(open(capture, encoding="utf-8").read())
    rows = [r for r in grid]
    columns = max(len(r) for r in rows)
    image = []
    for r in rows:
        top_line, bottom_line = [], []
        for c in range(columns):
            cell = r[c] if c < len(r) else (" ", None, None)
            h = halves(cell)
            if h is None:
                ink = (128, 128, 128) if cell[0] not in " " else (0, 0, 0)
                t = b = ink
            else:
                t, b = xterm_rgb(h[0]), xterm_rgb(h[1])
            top_line += [t] * 8
            bottom_line += [b] * 8
        image += [top_line] * 8 + [bottom_line] * 8
    write_png(out, columns * 8, len(rows) * 16, image)
    return 0


def colour_is(capture, column, row, rgb):
    grid = parse_capture(open(capture, encoding="utf-8").read())
    cell = grid[row - 1][column - 1] if row <= len(grid) and column <= len(grid[row - 1]) else (" ", None, None)
    shown = halves(cell) or ((16, 16) if cell == (" ", None, None) else None)
    if shown is None:
        print(f"cell {column},{row} is no picture cell: {cell}")
        return 1
    got = xterm_rgb(shown[0])
    if any(abs(a - b) > 60 for a, b in zip(got, rgb)):
        print(f"cell {column},{row} shows {got}, not about {tuple(rgb)}")
        return 1
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "is":
        sys.exit(colour_is(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), [int(v) for v in sys.argv[5:8]]))
    if sys.argv[1] == "pixel":
        sys.exit(pixel(*[int(v) for v in sys.argv[2:8]]))
    if sys.argv[1] == "compare":
        sys.exit(compare(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])))
    sys.exit(render(sys.argv[2], sys.argv[3]))
