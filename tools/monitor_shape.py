#!/usr/bin/env python3
"""A snapshot as the monitor showed it: every VGA mode filled the same 4:3 tube, so a 360 x 480
snapshot (wide pixels) or a 320 x 200 one (tall pixels) is stretched to 4:3, nearest pixel.

  monitor_shape.py IN.PNG OUT.PNG [WIDTH]

WIDTH (default: twice the snapshot's width, so that its columns repeat evenly) gives the output's
width; its height is three quarters of it. Only 8-bit RGB PNGs (the snapshots' format) are read.
"""
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 2 or interlace != 0:
                raise SystemExit(f"{path}: only 8-bit RGB, not interlaced")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows


def write_png(path, width, height, rows):
    raw = b"".join(b"\0" + row for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(argv):
    if len(argv) not in (3, 4):
        raise SystemExit(__doc__)
    width, height, rows = read_png(argv[1])
    out_w = int(argv[3]) if len(argv) == 4 else 2 * width
    out_w -= out_w % 4
    out_h = out_w * 3 // 4
    if out_w <= 0:
        raise SystemExit("the width must be 4 or more")
    # The pixel under the middle of each output pixel.
    xs = [(2 * x + 1) * width // (2 * out_w) for x in range(out_w)]
    out = []
    for y in range(out_h):
        row = rows[(2 * y + 1) * height // (2 * out_h)]
        out.append(b"".join(row[3 * x:3 * x + 3] for x in xs))
    write_png(argv[2], out_w, out_h, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
