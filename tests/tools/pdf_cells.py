#!/usr/bin/env python3
"""The filled cells of an opaque picture as its SVG and its PDF hold them: the PDF's page is read
from the file that qpdf --qdf wrote with its streams uncompressed. Both must hold the same
polygons, corner by corner, in the same colours and order, in as many filled paths, but for
paths wholly off the page, which cairo leaves out of it; and the PDF must stroke the line log's
lines (again but for some off the page), none of them between the cells.

usage: pdf_cells.py SVG QDF_PDF LINES
prints: "POLYGONS polygons in PATHS filled paths (OFF off the page), LINES lines (AFTER after the
cells)"
"""
import re
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
FILLS = {"f", "F", "f*", "B", "B*", "b", "b*"}


def fail(message):
    raise SystemExit(f"pdf_cells.py: {message}")


def svg_fills(path):
    """(colour, polygons) a filled path, the polygons in pixels (the group's half-pixel shift
    undone)."""
    fills = []
    for p in ET.parse(path).getroot().iter(SVG + "path"):
        if p.get("fill") in (None, "none"):
            continue
        polygons = []
        for part in re.findall(r"M[^MZ]*Z", p.get("d")):
            numbers = [float(n) + 0.5 for n in re.findall(r"-?[\d.]+", part)]
            polygons.append(list(zip(numbers[0::2], numbers[1::2])))
        fills.append((p.get("fill").lower(), polygons))
    return fills


def page(path):
    """The page's width and height and its content stream."""
    data = open(path, "rb").read().decode("latin-1")
    found = re.search(r"%% Contents for page 1\n.*?\nstream\n(.*?)\nendstream", data, re.S)
    box = re.search(r"/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\]", data)
    if found is None or box is None:
        fail(f"{path}: no page 1 with its content (not written by qpdf --qdf?)")
    return float(box.group(1)), float(box.group(2)), found.group(1)


def off_page(polygons, width, height):
    return all(max(x for x, _ in p) <= 0 or min(x for x, _ in p) >= width or
               max(y for _, y in p) <= 0 or min(y for _, y in p) >= height for p in polygons)


def pdf_paths(content):
    """The page's painted paths in order: (operator, colour, subpaths), each subpath a list of
    points and whether it was closed."""
    # Texts hold no paths; their strings may hold anything.
    content = re.sub(r"\bBT\b.*?\bET\b", " ", content, flags=re.S)
    operands, subpaths, painted = [], [], []
    colour = None
    for token in content.split():
        if re.fullmatch(r"[-+]?(\d+\.?\d*|\.\d+)", token):
            operands.append(float(token))
            continue
        if token == "rg":
            colour = "#" + "".join(f"{round(v * 255):02x}" for v in operands[-3:])
        elif token == "m":
            subpaths.append(([tuple(operands[-2:])], False))
        elif token == "l":
            subpaths[-1][0].append(tuple(operands[-2:]))
        elif token == "h":
            subpaths[-1] = (subpaths[-1][0], True)
        elif token == "re":
            x, y, w, h = operands[-4:]
            subpaths.append(([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], True))
        elif token == "cm" and operands[-6:-1] != [1, 0, 0, -1, 0]:
            # Only the page's flip onto the picture's rows, downwards from the top.
            fail(f"a transform other than the page's flip: {operands[-6:]}")
        elif token in FILLS or token in ("S", "s", "n"):
            painted.append((token, colour, subpaths))
            subpaths = []
        operands = []
    return painted


def main():
    svg_path, pdf_path, lines_path = sys.argv[1:4]
    svg = svg_fills(svg_path)
    width, height, content = page(pdf_path)
    painted = pdf_paths(content)
    # The first fill is the background, a rectangle over the page.
    if not painted or painted[0][0] not in FILLS or len(painted[0][2]) != 1:
        fail("the page does not start with its background")
    painted = painted[1:]
    fills = [(colour, [points for points, closed in subpaths if closed])
             for op, colour, subpaths in painted if op in FILLS]
    polygons = off = 0
    k = 0
    for n, (svg_colour, svg_polygons) in enumerate(svg):
        matches = k < len(fills) and fills[k][0] == svg_colour and len(fills[k][1]) == len(
            svg_polygons) and all(
                len(a) == len(b) and all(abs(p[0] - q[0]) <= 0.01 and abs(p[1] - q[1]) <= 0.01
                                         for p, q in zip(a, b))
                for a, b in zip(fills[k][1], svg_polygons))
        if matches:
            k += 1
            polygons += len(svg_polygons)
        elif off_page(svg_polygons, width, height):
            off += 1
        else:
            shown = fills[k] if k < len(fills) else "nothing"
            fail(f"the SVG's filled path {n} ({svg_colour}, {svg_polygons[:2]}...) is not the "
                 f"PDF's {k}: {str(shown)[:300]}")
    if k != len(fills):
        fail(f"{len(fills) - k} filled paths in the PDF after the SVG's")

    # Each stroked line is a move and a line to; the cells' strokes are their own fills'.
    first_fill = next((i for i, p in enumerate(painted) if p[0] in FILLS), len(painted))
    last_fill = max((i for i, p in enumerate(painted) if p[0] in FILLS), default=-1)
    strokes = [(i, sum(len(points) - 1 for points, _ in p[2]))
               for i, p in enumerate(painted) if p[0] == "S"]
    if any(first_fill < i < last_fill for i, _ in strokes):
        fail("a line is stroked between the cells")
    lines = sum(n for _, n in strokes)
    after = sum(n for i, n in strokes if i > last_fill)
    logged = on_page = 0
    for line in open(lines_path):
        _, x1, y1, x2, y2 = map(int, line.split())
        logged += 1
        on_page += (max(x1, x2) >= 0 and min(x1, x2) < width and max(y1, y2) >= 0 and
                    min(y1, y2) < height)
    if not on_page <= lines <= logged:
        fail(f"{lines} lines stroked in the PDF, {logged} in the line log ({on_page} on the page)")
    print(f"{polygons} polygons in {k} filled paths ({off} off the page), {lines} lines ({after} "
          "after the cells)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
