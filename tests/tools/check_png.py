#!/usr/bin/env python3
"""Checks that a PNG written by surfaces-render shows the lines of its line log: a 640 x 480
picture of 16 palette colours, no colour that no line has (besides the black background), and
the on-screen ends of the last line in that line's colour, since nothing is drawn after it.

usage: check_png.py PICTURE.png LINES
"""
import struct
import sys
import zlib


def palette_pixels(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG file")
    pos, chunks = 8, {}
    idat = b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IDAT":
            idat += body
        else:
            chunks[kind] = body
    width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    if (width, height) != (640, 480):
        raise SystemExit(f"{path}: {width} x {height}, expected 640 x 480")
    if colour_type != 3 or interlace != 0 or depth not in (1, 2, 4, 8):
        raise SystemExit(f"{path}: expected a non-interlaced palette picture")
    if len(chunks.get(b"PLTE", b"")) != 16 * 3:
        raise SystemExit(f"{path}: expected a palette of 16 colours")

    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    bpp = max(1, depth // 8)
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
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
        per_byte = 8 // depth
        row = []
        for x in range(width):
            byte = line[x // per_byte]
            shift = 8 - depth * (x % per_byte + 1)
            row.append((byte >> shift) & ((1 << depth) - 1))
        rows.append(row)
        previous = line
    return rows


def main():
    picture, lines_path = sys.argv[1], sys.argv[2]
    rows = palette_pixels(picture)
    lines = [tuple(map(int, text.split())) for text in open(lines_path)]
    if not lines:
        raise SystemExit("the line log is empty")

    drawn_colours = {colour & 15 for colour, *_ in lines}
    seen = {value for row in rows for value in row}
    stray = seen - drawn_colours - {0}
    if stray:
        raise SystemExit(f"colours {sorted(stray)} are in the picture but in no line")
    lit = sum(1 for row in rows for value in row if value != 0)
    if lit < 1000:
        raise SystemExit(f"only {lit} pixels are lit")

    colour, x1, y1, x2, y2 = lines[-1]
    for x, y in ((x1, y1), (x2, y2)):
        if 0 <= x < 640 and 0 <= y < 480 and rows[y][x] != colour & 15:
            raise SystemExit(f"pixel ({x}, {y}) has colour {rows[y][x]}, the last line {colour}")
    print(f"{picture}: 640 x 480, {lit} pixels lit in {len(seen - {0})} colours, "
          f"consistent with {len(lines)} lines")


if __name__ == "__main__":
    main()
