#!/usr/bin/env python3
"""Checks a framed plot of surfaces-render with the real readers of its files: the SVG through
Python's XML parser and rsvg-convert, the PDF through poppler's pdftotext and pdftoppm, the PNG
through its own bytes. The title, the names and the numbers are there as text, the numbers stand
apart and beside the ticks of the line log, the SVG and the PDF put every text at the same
place, and no pixel of the palette PNG lies outside its palette. Drawn opaque, the plot keeps
the same texts in the same places, and the surface hides part of the box's far edges.

usage: plot_check.py SURFACES_RENDER
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

SVG = "{http://www.w3.org/2000/svg}"
TITLE = "Höhe <&> \"quoted\"\ttab"
SHOWN_TITLE = "Höhe <&> \"quoted\"\u2409tab"  # a control is shown, never obeyed


def png_indices(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: not a PNG"
    pos, idat, chunks = 8, b"", {}
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IDAT":
            idat += body
        else:
            chunks[kind] = body
    width, height, depth, colour_type = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    assert colour_type == 3, f"{path}: not a palette PNG"
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 1] if i > 0 else 0
            up = previous[i]
            corner = previous[i - 1] if i > 0 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    if depth == 8:
        indices = set(b for row in rows for b in row)
    else:
        indices = set()
        for row in rows:
            for b in row:
                indices.update(((b >> 4) & 15, b & 15))
    return width, height, len(chunks[b"PLTE"]) // 3, indices


def run(*args):
    result = subprocess.run(args, capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f"{' '.join(args)}: exit {result.returncode}: {result.stderr}")
    return result.stdout


def svg_texts(path):
    root = ET.parse(path).getroot()
    return [(t.text, float(t.get("x")), float(t.get("y")), float(t.get("font-size")))
            for t in root.iter(SVG + "text")]


def pdf_words(path):
    out = run("pdftotext", "-bbox", path, "-")
    words = []
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">'
                         r'([^<]*)</word>', out):
        words.append((m.group(5), *map(float, m.group(1, 2, 3, 4))))
    return words


def is_number(text):
    return re.fullmatch(r"-?\d+(\.\d+)?(e-?\d+)?", text) is not None


def check(tool, folder, extra, foreground):
    base = os.path.join(folder, "plot")
    args = [tool, "--surface", "sin(sqrt(x^2+y^2))", "--x=-6,6,0.1", "--y=-6,6,0.1",
            "--title", TITLE, "--xlabel", "x axis", "--png", base + ".png", "--svg", base + ".svg",
            "--pdf", base + ".pdf", "--lines", base + ".lines"] + extra
    run(*args)

    texts = svg_texts(base + ".svg")
    shown = [t[0] for t in texts]
    assert SHOWN_TITLE in shown, f"title missing from the SVG: {shown}"
    for label in ("x axis", "y", "z"):
        assert label in shown, f"{label!r} missing from the SVG: {shown}"
    numbers = [t for t in texts if is_number(t[0])]
    for value in ("-4", "-2", "0", "2", "4", "0.5", "-0.5"):
        assert value in [t[0] for t in numbers], f"number {value} missing: {shown}"

    # The ticks: short segments in the frame's colour; every number has one beside it.
    ticks = []
    for line in open(base + ".lines"):
        c, x1, y1, x2, y2 = map(int, line.split())
        if c == foreground and 0 < (x2 - x1) ** 2 + (y2 - y1) ** 2 < 100:
            ticks.append((x2, y2))
    words = pdf_words(base + ".pdf")
    pdf_numbers = [w for w in words if is_number(w[0])]
    assert len(pdf_numbers) == len(numbers), (len(pdf_numbers), len(numbers))
    for text, left, top, right, bottom in pdf_numbers:
        nearest = min(max(left - x, 0, x - right) ** 2 + max(top - y, 0, y - bottom) ** 2
                      for x, y in ticks) ** 0.5
        assert nearest <= 8, f"{text} at ({left:.0f}, {top:.0f}) is {nearest:.1f} px from a tick"
    # Every text where the SVG sets it, and no two words on each other.
    for text, x, baseline, size in texts:
        if not is_number(text):
            continue
        assert any(w[0] == text and abs(w[1] - x) <= 1.5 and w[2] < baseline < w[4] + 1
                   for w in pdf_numbers), f"{text} at ({x}, {baseline}) not in the PDF there"
    for i, a in enumerate(words):
        for b in words[:i]:
            apart = a[3] <= b[1] or b[3] <= a[1] or a[4] <= b[2] + 1 or b[4] <= a[2] + 1
            assert apart, f"{a[0]!r} and {b[0]!r} overlap in the PDF"
    pdf_text = run("pdftotext", base + ".pdf", "-")
    assert "Höhe <&>" in pdf_text and "x axis" in pdf_text, pdf_text

    # Both vector files draw, at the picture's size.
    run("rsvg-convert", base + ".svg", "-o", base + "-svg.png")
    run("pdftoppm", "-png", "-r", "72", "-singlefile", base + ".pdf", base + "-pdf")
    for drawn in (base + "-svg.png", base + "-pdf.png"):
        result = subprocess.run(["identify", "-format", "%w %h", drawn], capture_output=True,
                                text=True)
        if result.returncode == 0:
            assert result.stdout.strip() == "640 480", (drawn, result.stdout)

    width, height, palette, indices = png_indices(base + ".png")
    assert (width, height) == (640, 480)
    assert max(indices) < palette, f"pixel colours {sorted(indices)[-3:]} beyond {palette} entries"
    assert foreground in indices, "no pixel of the frame's colour"


def path_length(d):
    """The length of an SVG path of straight lines (M, L, m, l and their repeats)."""
    numbers = re.findall(r"[MLml]|-?[\d.]+", d)
    x = y = 0.0
    command, length, i = "M", 0.0, 0
    while i < len(numbers):
        if numbers[i] in "MLml":
            command = numbers[i]
            i += 1
            continue
        nx, ny = float(numbers[i]), float(numbers[i + 1])
        i += 2
        if command in "Mm":
            x, y = (x + nx, y + ny) if command == "m" else (nx, ny)
            command = "l" if command == "m" else "L"
            continue
        if command == "l":
            nx, ny = x + nx, y + ny
        length += ((nx - x) ** 2 + (ny - y) ** 2) ** 0.5
        x, y = nx, ny
    return length


def first_stroke(path):
    """The colour and length of the SVG's first stroked path: a framed plot's far edges."""
    for p in ET.parse(path).getroot().iter(SVG + "path"):
        if p.get("stroke") not in (None, "none"):
            return p.get("stroke"), path_length(p.get("d"))
    raise SystemExit(f"{path}: no stroked path")


def check_opaque(tool, folder, extra):
    """--hidden and --fill keep the see-through plot's frame: the same texts at the same places
    in the SVG and the PDF, the far edges first in the frame's colour but shorter (the surface
    hides part of them), and files that rsvg and poppler draw."""
    base = os.path.join(folder, "framed")
    common = [tool, "--surface", "sin(sqrt(x^2+y^2))", "--x=-6,6,0.2", "--y=-6,6,0.2",
              "--title", TITLE] + extra
    run(*common, "--svg", base + ".svg", "--pdf", base + ".pdf")
    for mode in (["--hidden"], ["--fill"]):
        name = base + mode[0][2:]
        run(*common, *mode, "--svg", name + ".svg", "--pdf", name + ".pdf", "--png",
            name + ".png")
        assert svg_texts(name + ".svg") == svg_texts(base + ".svg"), f"{mode}: the SVG's texts moved"
        assert pdf_words(name + ".pdf") == pdf_words(base + ".pdf"), f"{mode}: the PDF's words moved"
        numbers = [w[0] for w in pdf_words(name + ".pdf") if is_number(w[0])]
        for value in ("-4", "0", "4", "0.5"):
            assert value in numbers, f"{mode}: number {value} is not text in the PDF: {numbers}"
        colour, length = first_stroke(name + ".svg")
        whole_colour, whole = first_stroke(base + ".svg")
        assert colour == whole_colour, (mode, colour, whole_colour)
        assert 0 < length < whole * 0.8, f"{mode}: far edges {length:.0f} of {whole:.0f} px"
        polygons = sum(1 for p in ET.parse(name + ".svg").getroot().iter(SVG + "path")
                       if p.get("fill") not in (None, "none"))
        assert (polygons > 0) == (mode == ["--fill"]), (mode, polygons)
        run("rsvg-convert", name + ".svg", "-o", name + "-svg.png")
        run("pdftoppm", "-png", "-r", "72", "-singlefile", name + ".pdf", name + "-pdf")
        width, height, palette, indices = png_indices(name + ".png")
        assert (width, height) == (640, 480) and max(indices) < palette, (mode, palette)


def main():
    tool = sys.argv[1]
    for program in ("rsvg-convert", "pdftotext", "pdftoppm"):
        if subprocess.run(["sh", "-c", f"command -v {program}"], capture_output=True).returncode:
            print(f"skipped: {program} is missing (scripts/setup.sh installs it)")
            return 77
    with tempfile.TemporaryDirectory() as folder:
        check(tool, folder, [], 255)
        check(tool, folder, ["--colors", "16", "--background", "white"], 16)
        check(tool, folder, ["--colormap", "viridis", "--background", "#203040",
                             "--aspect", "2,1,1"], 255)
        check_opaque(tool, folder, [])
        check_opaque(tool, folder, ["--colors", "16", "--background", "white", "--zoom", "1.3"])
    print("plot checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
