"""Writes one surface in every data format, each by the writer people use for it.

Usage: /usr/bin/python3 write_data_formats.py FOLDER (Debian's python3 with python3-numpy).
The heights are whole numbers from 0 to 16, so that every type of .npy holds them exactly; the
columns stand at x = 0, 1, 2, ... and the rows at y = 0, 1, 2, ..., as a plain matrix places them.
"""
import csv
import sys

import numpy as np

folder = sys.argv[1]
rows, columns = 23, 31
k, j = np.mgrid[0:rows, 0:columns]
z = ((j * k + 3 * j) % 17).astype(np.float64)

np.savetxt(f"{folder}/matrix.txt", z)
np.savetxt(f"{folder}/matrix-comma.csv", z, delimiter=",", fmt="%.6g")
np.savetxt(f"{folder}/matrix-tab.tsv", z, delimiter="\t", fmt="%d")
# Old Mac line ends, and a byte-order mark as spreadsheets write one.
with open(f"{folder}/matrix-cr.txt", "w", newline="\r", encoding="utf-8-sig") as out:
    for row in z:
        out.write(" ".join(f"{v:g}" for v in row) + "\n")

# A spreadsheet's CSV: a header of names, a first column of labels.
with open(f"{folder}/table.csv", "w", newline="") as out:
    writer = csv.writer(out)
    writer.writerow(["row"] + [f"x = {c}" for c in range(columns)])
    for r in range(rows):
        writer.writerow([f"sample, {r}"] + [f"{v:g}" for v in z[r]])

for descr in ["<f8", ">f8", "<f4", ">f4", "<i2", ">i4", "|u1", "<u8", "|i1"]:
    name = descr.replace("<", "le-").replace(">", "be-").replace("|", "")
    np.save(f"{folder}/{name}.npy", z.astype(descr))
np.save(f"{folder}/fortran.npy", np.asfortranarray(z))
np.save(f"{folder}/fortran-be-f4.npy", np.asfortranarray(z.astype(">f4")))

# x y z points, one scan line a block with a blank line after it, with a header of names.
with open(f"{folder}/points.txt", "w") as out:
    out.write("x y height\n")
    for r in range(rows):
        for c in range(columns):
            out.write(f"{c} {r} {z[r, c]:g}\n")
        out.write("\n")
# The same points without blank lines, as numpy.savetxt writes a column stack of the grid.
np.savetxt(f"{folder}/points-flat.txt", np.column_stack([j.ravel(), k.ravel(), z.ravel()]),
           fmt="%g")

# gnuplot's nonuniform matrix: the column count and the xs on top, each row's y in front.
top = np.concatenate([[columns], np.arange(columns)])
body = np.column_stack([np.arange(rows), z])
np.savetxt(f"{folder}/matrix-xy.txt", np.vstack([top, body]), fmt="%g")

# Files that must be refused.
np.save(f"{folder}/bad-1d.npy", np.arange(5.0))
np.save(f"{folder}/bad-3d.npy", np.zeros((2, 3, 4)))
np.save(f"{folder}/bad-complex.npy", np.zeros((2, 2), dtype=np.complex128))
np.save(f"{folder}/bad-records.npy", np.zeros((2, 2), dtype=[("a", "<f8"), ("b", "<i4")]))
np.save(f"{folder}/bad-strings.npy", np.array([["a", "b"], ["c", "d"]]))
np.savez(f"{folder}/bad-archive.npz", z=z)
with open(f"{folder}/le-f8.npy", "rb") as whole, open(f"{folder}/bad-truncated.npy", "wb") as cut:
    cut.write(whole.read()[:-100])
