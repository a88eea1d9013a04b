#!/usr/bin/env python3
"""An independent reference for the plotter: prints a scene's line log ("colour x1 y1 x2 y2" per
drawn segment, in drawing order) computed in plain Python from the plotter's written rules.

Python floats are IEEE doubles and math.sin, cos, exp and sqrt come from the same C library as
the program's, so every value here is the same double when each operation is done in the same
order. Nothing is shared with the C++ code: a disagreement means one side breaks a rule.

usage: reference_lines.py a|b|c
"""
import math
import sys

DEGREE = 0.0174533


def radians(angle):
    while angle >= 360.0:
        angle = angle - 360.0
    while angle < 0.0:
        angle = angle + 360.0
    return angle * DEGREE


def view(elevation, roll, azimuth, distance):
    e, r, a = radians(elevation), radians(roll), radians(azimuth)
    ce, se = math.cos(e), math.sin(e)
    cr, sr = math.cos(r), math.sin(r)
    ca, sa = math.cos(a), math.sin(a)
    rows = (
        (cr * ca - sa * se * sr, (0.0 - cr * sa) - se * ca * sr, ce * sr),
        (sa * ce, ce * ca, se),
        ((0.0 - ca * sr) - sa * se * cr, sa * sr - se * ca * cr, ce * cr),
    )
    eye = (distance * ce * sa, distance * ce * ca, distance * se)
    return rows, distance, eye


def project(v, x, y, z):
    rows, distance, eye = v
    qx, qy, qz = x + eye[0], y + eye[1], z + eye[2]
    a = qx * rows[0][0] + qy * rows[0][1] + qz * rows[0][2]
    b = qx * rows[1][0] + qy * rows[1][1] + qz * rows[1][2]
    c = qx * rows[2][0] + qy * rows[2][1] + qz * rows[2][2]
    return distance * (a / b), distance * (c / b), z


def sin_cos(x, y):
    s = math.sin(x)
    return s * math.cos(y)


def normal_cdf(x):
    t = 1.0 / (1.0 + 0.33267 * math.fabs(x))
    d = math.exp((-0.5 * x) * x) * 0.3989422584065909
    q = ((0.937298 * t - 0.1201676) * t + 0.4361836) * t
    e = 1.0 - d * q
    return e if x > 0.0 else 1.0 - e


def normal_product(x, y):
    n = normal_cdf(x)
    return n * math.cos(y)


def mandelbrot(x, y):
    c_re, c_im = y, x
    re, im = c_re, c_im
    n = 0.0
    while True:
        if not n < 16.0:
            break
        if math.sqrt(re * re + im * im) > 2.0:
            break
        re, im = (re * re - im * im) + c_re, (im * re + re * im) + c_im
        n = n + 1.0
    return n


def int16(value):
    """Truncation toward zero, keeping the low 16 bits as a signed number."""
    if not math.isfinite(value):
        return 0
    return (int(value) + 32768) % 65536 - 32768


def walk(x_range, y_range):
    x_first, x_last, x_step = x_range
    y_first, y_last, y_step = y_range
    y = y_last
    while y_first < y:
        x = x_first
        while x < x_last:
            yield x, y
            x = x + x_step
        y = y - y_step


def line_log(surface, angles, distance, x_range, y_range, limits, out):
    v = view(angles[0], angles[1], angles[2], distance)
    max_x, max_y, max_color = limits

    # The measuring pass: a box over the projected points.
    box = None
    for x, y in walk(x_range, y_range):
        p = project(v, x, y, surface(x, y))
        if box is None:
            box = [p[0], p[0], p[1], p[1], p[2], p[2]]
            continue
        for axis in range(3):
            value = p[axis]
            if not box[2 * axis] > value:
                box[2 * axis] = value
            if box[2 * axis + 1] >= value:
                box[2 * axis + 1] = value
    if box is None:
        return
    x_max, x_min, y_max, y_min, z_max, z_min = box
    extents = (x_max - x_min, y_max - y_min, z_max - z_min)
    if any(e == 0.0 or math.isnan(e) for e in extents):
        return
    x_extent, y_extent, z_extent = extents

    def screen(p):
        tx = (p[0] - x_min) / x_extent
        ty = (p[1] - y_min) / y_extent
        tz = (p[2] - z_min) / z_extent
        return int16(max_x * tx), int16(max_y * ty), int16(max_color * tz)

    # The drawing pass: two segments per cell, both ending at the cell's second corner.
    x_step, y_step = x_range[2], y_range[2]
    write = out.write
    for x, y in walk(x_range, y_range):
        x1 = x + x_step
        y1 = y + y_step
        z0 = surface(x, y)
        z1 = surface(x1, y)
        z2 = surface(x1, y1)
        px0, py0, c0 = screen(project(v, x, y, z0))
        px1, py1, c1 = screen(project(v, x1, y, z1))
        write("%d %d %d %d %d\n" % (min(c0, c1), px0, py0, px1, py1))
        px2, py2, c2 = screen(project(v, x1, y1, z2))
        write("%d %d %d %d %d\n" % (min(c2, c1), px2, py2, px1, py1))


SCENES = {
    "a": (sin_cos, (45.0, 210.0, 15.0), 100.0, (-2.0, 2.0, 0.05), (-2.0, 2.0, 0.05)),
    "b": (normal_product, (30.0, 180.0, 60.0), 100.0, (-2.0, 2.0, 0.05), (-6.0, 6.0, 0.05)),
    "c": (mandelbrot, (80.0, 190.0, 230.0), 1314.15, (-2.0, 2.0, 0.0125), (-2.0, 2.0, 0.0125)),
}


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in SCENES:
        sys.stderr.write("usage: reference_lines.py a|b|c\n")
        return 2
    surface, angles, distance, x_range, y_range = SCENES[sys.argv[1]]
    line_log(surface, angles, distance, x_range, y_range, (639, 479, 15), sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
