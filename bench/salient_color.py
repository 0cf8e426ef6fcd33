#!/usr/bin/env python3
"""How well the adaptive palette keeps a small area of a salient color: the
bird photograph of color_compare.py (its orange collar and throat cover 1 %
of the picture) traced by `tessary-cli --colors adaptive` at the width of
README's picture and at full size, the EPS rendered by Ghostscript as
color_compare.py does, and the difference measured over the orange pixels
alone: those of hue 11 to 40 degrees, saturation at least 0.45 and value at
least 0.35 (the collar, the throat and a few streaks of the wings and legs).

    bench/salient_color.py [--cli PATH] [--keep DIR]

Prints, for each width: the orange pixels, their mean |rendered - input| (0
to 255, over pixels and channels), their mean CIE76 difference in CIELAB,
their mean input and rendered color, and the whole picture's mean
difference.
"""
import argparse
import colorsys
import os
import shutil
import sys
import tempfile

from benchlib import DEFAULT_CLI, art_saved, check_tools, measured, run
from color_compare import read_ppm, render

PICTURE = "/usr/share/inkscape/pixmaps/ticotico.jpg"


def lab(r, g, b):
    def linear(v):
        v /= 255.0
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4

    lr, lg, lb = linear(r), linear(g), linear(b)
    x = (0.4124 * lr + 0.3576 * lg + 0.1805 * lb) / 0.95047
    y = 0.2126 * lr + 0.7152 * lg + 0.0722 * lb
    z = (0.0193 * lr + 0.1192 * lg + 0.9505 * lb) / 1.08883

    def f(t):
        return t ** (1 / 3) if t > 216 / 24389 else (24389 / 27 * t + 16) / 116

    fx, fy, fz = f(x), f(y), f(z)
    return 116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)


def orange(r, g, b):
    h, s, v = colorsys.rgb_to_hsv(r / 255, g / 255, b / 255)
    return 0.03 <= h <= 0.11 and s >= 0.45 and v >= 0.35


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", default=DEFAULT_CLI)
    ap.add_argument("--keep")
    args = ap.parse_args()
    check_tools(["gs", "convert"], args.cli)
    if not os.path.exists(PICTURE):
        sys.exit("bench: not installed: " + PICTURE)
    work = args.keep or tempfile.mkdtemp(prefix="tess-salient-")
    os.makedirs(work, exist_ok=True)
    print("| width | orange pixels | mean diff | mean dE | input mean | rendered mean | whole mean diff |")
    print("|---|---|---|---|---|---|---|")
    for width in (320, 0):
        base = os.path.join(work, "bird%d" % width)
        scale = ["-resize", "%dx" % width] if width else []
        run(["convert", PICTURE] + scale + ["-background", "white", "-alpha", "remove", "-alpha", "off", "-depth",
                                            "8", "-units", "PixelsPerInch", "-density", "72", "-type", "TrueColor",
                                            base + ".tif"])
        run(["convert", base + ".tif", base + "-in.ppm"])
        _, _, rc = measured([args.cli, "-q", "-r", "--colors", "adaptive", base + ".tif", "-o", base + ".eps"], work)
        if not art_saved(rc):
            sys.exit("bench: tessary-cli failed")
        w, h, a = read_ppm(base + "-in.ppm")
        render(base + ".eps", w, h, 72, base + ".ppm")
        _, _, r = read_ppm(base + ".ppm")
        n, diff, de = 0, 0.0, 0.0
        ins, outs = [0, 0, 0], [0, 0, 0]
        for i in range(0, len(a), 3):
            if not orange(*a[i:i + 3]):
                continue
            n += 1
            diff += sum(abs(a[i + k] - r[i + k]) for k in range(3)) / 3
            de += sum((p - q) ** 2 for p, q in zip(lab(*a[i:i + 3]), lab(*r[i:i + 3]))) ** 0.5
            for k in range(3):
                ins[k] += a[i + k]
                outs[k] += r[i + k]
        whole = sum(abs(x - y) for x, y in zip(a, r)) / (w * h * 3)
        print("| %d | %d (%.2f %%) | %.2f | %.2f | %s | %s | %.2f |" %
              (w, n, 100.0 * n / (w * h), diff / n, de / n, tuple(round(x / n) for x in ins),
               tuple(round(x / n) for x in outs), whole))
    if not args.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
