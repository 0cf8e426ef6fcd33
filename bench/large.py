#!/usr/bin/env python3
"""Large pages with tessary-cli against potrace: wall time, peak memory and
the cost per megapixel, from one 300-dpi text page up to a poster of nine
600-dpi pages, a 2 x 2 tile of a 1200-dpi page and an A0 line drawing at
600 dpi.

Each image is traced by `tessary-cli -q --resolution DPI IMAGE.pbm -o
OUT.eps` (its defaults: Outline, Tolerance 3, Noise Suppression 8) and by
`potrace -e -c` (its defaults), both reading the same PBM, each run under
`/usr/bin/time -v`; the fastest of --repeat runs counts, with its peak
resident memory.

The images are drawings nobody on the project made:
- text pages of Debian's PDF manuals (valgrind, bzip2, nettle,
  shared-mime-info, fontconfig) rendered by `pdftoppm -mono`;
- the poster: nine of those pages at 600 dpi tiled 3 x 3 (netpbm's pnmcat,
  short pages padded with white);
- the tile: one page at 1200 dpi tiled 2 x 2;
- the A0 drawing: the package diagram shipped in postgresql-common (an SVG)
  made a PDF by rsvg-convert, rendered by Ghostscript to fit an A0 sheet
  (landscape) at 600 dpi in gray and thresholded at 50 %.
Inputs whose package is not installed are left out.

    bench/large.py [--cli PATH] [--keep DIR] [--repeat N]
"""
import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

from benchlib import DEFAULT_CLI, check_tools, run

VALGRIND = "/usr/share/doc/valgrind/valgrind_manual.pdf.gz"
POSTER_PAGES = [
    (VALGRIND, 1), (VALGRIND, 40), (VALGRIND, 100),
    ("/usr/share/doc/bzip2/manual.pdf.gz", 1), ("/usr/share/doc/bzip2/manual.pdf.gz", 5),
    ("/usr/share/doc/nettle-dev/nettle.pdf.gz", 12), ("/usr/share/doc/nettle-dev/nettle.pdf.gz", 20),
    ("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf", 5),
    ("/usr/share/doc/fontconfig/fontconfig-user.pdf.gz", 3),
]
DIAGRAM = "/usr/share/doc/postgresql-common/dependencies.svg"
A0_POINTS = (3370, 2384)  # 1189 x 841 mm, landscape


def pdf_file(src, work):
    """The PDF itself (unpacked when the package ships it gzipped)."""
    pdf = os.path.join(work, os.path.basename(src).replace(".gz", ""))
    if not os.path.exists(pdf):
        opener = gzip.open if src.endswith(".gz") else open
        with opener(src, "rb") as f, open(pdf, "wb") as out:
            shutil.copyfileobj(f, out)
    return pdf


def page(src, number, dpi, work):
    base = os.path.join(work, "%s-p%d-%d" % (os.path.basename(src).split(".")[0], number, dpi))
    if not os.path.exists(base + ".pbm"):
        run(["pdftoppm", "-mono", "-r", str(dpi), "-f", str(number), "-l", str(number), "-singlefile",
             pdf_file(src, work), base])
    return base + ".pbm"


def cat(direction, parts, out):
    with open(out, "wb") as f:
        subprocess.run(["pnmcat", "-white", direction] + parts, stdout=f, stderr=subprocess.DEVNULL, check=True)
    return out


def inputs(work):
    """Yields (name, pbm path, dpi) for each image that can be made here."""
    if os.path.exists(VALGRIND):
        for dpi in (300, 600, 1200):
            yield "page-%ddpi" % dpi, page(VALGRIND, 40, dpi, work), dpi
    if all(os.path.exists(src) for src, _ in POSTER_PAGES):
        pages = [page(src, n, 600, work) for src, n in POSTER_PAGES]
        rows = [cat("-lr", pages[3 * r:3 * r + 3], os.path.join(work, "row%d.pbm" % r)) for r in range(3)]
        yield "poster-3x3-600dpi", cat("-tb", rows, os.path.join(work, "poster.pbm")), 600
    else:
        print("# left out (not installed): the poster's manuals", file=sys.stderr)
    if os.path.exists(VALGRIND):
        one = page(VALGRIND, 40, 1200, work)
        row = cat("-lr", [one, one], os.path.join(work, "tile-row.pbm"))
        yield "tile-2x2-1200dpi", cat("-tb", [row, row], os.path.join(work, "tile.pbm")), 1200
    if os.path.exists(DIAGRAM):
        pdf = os.path.join(work, "diagram.pdf")
        run(["rsvg-convert", "-f", "pdf", "-o", pdf, DIAGRAM])
        pbm = os.path.join(work, "a0.pbm")
        gs = subprocess.Popen(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw", "-r600",
                               "-dDEVICEWIDTHPOINTS=%d" % A0_POINTS[0], "-dDEVICEHEIGHTPOINTS=%d" % A0_POINTS[1],
                               "-dFIXEDMEDIA", "-dPDFFitPage", "-sOutputFile=-", pdf], stdout=subprocess.PIPE)
        with open(pbm, "wb") as f:
            subprocess.run(["pgmtopbm", "-threshold", "-value", "0.5"], stdin=gs.stdout, stdout=f, check=True)
        gs.wait()
        yield "a0-drawing-600dpi", pbm, 600
    else:
        print("# left out (not installed): " + DIAGRAM, file=sys.stderr)


def size(pbm):
    with open(pbm, "rb") as f:
        head = f.read(64).split()
    return int(head[1]), int(head[2])


def timed(cmd):
    """Runs cmd under GNU time -v: (wall seconds, peak resident KiB, CPU seconds, exit status)."""
    out = subprocess.run(["/usr/bin/time", "-v"] + cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         text=True)
    report = out.stderr
    def field(name):
        m = re.search(r"^\s*" + re.escape(name) + r": (.*)$", report, re.M)
        return m.group(1).strip() if m else "0"
    parts = [float(p) for p in field("Elapsed (wall clock) time (h:mm:ss or m:ss)").split(":")]
    wall = sum(p * 60 ** i for i, p in enumerate(reversed(parts)))
    cpu = float(field("User time (seconds)")) + float(field("System time (seconds)"))
    return wall, int(field("Maximum resident set size (kbytes)")), cpu, int(field("Exit status"))


def paths_of(eps):
    """Paths in an EPS body: its moveto lines (our art ends lines with CR)."""
    text = open(eps, "rb").read().decode("latin-1")
    return sum(1 for line in re.split(r"\r\n|\r|\n", text) if re.search(r"\sm$", line))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--cli", default=DEFAULT_CLI)
    ap.add_argument("--keep", help="keep the images and EPS files in this folder")
    ap.add_argument("--repeat", type=int, default=3, help="runs per program and image; the fastest counts")
    args = ap.parse_args()
    check_tools(("/usr/bin/time", "potrace", "gs", "pdftoppm", "pnmcat", "pgmtopbm", "rsvg-convert"), args.cli)
    work = args.keep or tempfile.mkdtemp(prefix="tess-large-")
    os.makedirs(work, exist_ok=True)
    header = ("image", "pixels", "Mpx", "exit", "paths", "wall ours s", "wall potrace s", "wall ratio",
              "peak ours MiB", "peak potrace MiB", "peak ratio", "wall ours s/Mpx", "wall potrace s/Mpx",
              "CPU ours s/Mpx", "CPU potrace s/Mpx")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    try:
        for name, pbm, dpi in inputs(work):
            w, h = size(pbm)
            mpx = w * h / 1e6
            ours = os.path.join(work, name + ".eps")
            theirs = os.path.join(work, name + ".potrace.eps")
            mine = min(timed([args.cli, "-q", "--resolution", str(dpi), pbm, "-o", ours]) for _ in range(args.repeat))
            pot = min(timed(["potrace", "-e", "-c", "-o", theirs, pbm]) for _ in range(args.repeat))
            saved = mine[3] in (0, 3) and os.path.exists(ours)
            cells = [name, "%dx%d" % (w, h), "%.0f" % mpx, str(mine[3]), str(paths_of(ours)) if saved else "-",
                     "%.2f" % mine[0], "%.2f" % pot[0], "%.2f" % (mine[0] / pot[0]),
                     "%.0f" % (mine[1] / 1024), "%.0f" % (pot[1] / 1024), "%.2f" % (mine[1] / pot[1]),
                     "%.4f" % (mine[0] / mpx), "%.4f" % (pot[0] / mpx), "%.4f" % (mine[2] / mpx),
                     "%.4f" % (pot[2] / mpx)]
            print("| " + " | ".join(cells) + " |", flush=True)
            for f in (ours, theirs):
                if not args.keep and os.path.exists(f):
                    os.remove(f)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
