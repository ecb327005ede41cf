#!/usr/bin/env python3
"""Reading speed of quillet against berkeley-abc's read_blif, file by file.

For every circuit of the shared benchmark folder (or those named with
--circuits) it measures, in CPU seconds (user + system, the least of
--repeat runs, both programs alike: on a shared machine the noise only ever
adds time):
  - quillet-run CIRCUIT --random 0: the whole load, that is the reader
    (preparse, scanner and grammar with the trace log written to a temporary
    file, cover conversion) followed by the checks and the first reaction;
  - berkeley-abc -c "read_blif CIRCUIT";
and prints the size, quillet's MB/s, both times and their ratio, the peak
resident memory of both (GNU time's figure, the largest of the runs) and its ratio,
the files where quillet is slower first. Installs berkeley-abc with apt-get when it is
missing.

usage: bench/read_speed.py --quillet-run build/app/quillet-run
                           [--circuits s38584,b19] [--repeat 3]
"""
import argparse
import glob
import os
import sys
import tempfile

from run_speed import BENCH, ensure_abc, measure


def least_of_both(first, second, repeat):
    """The least CPU time and the largest peak (MB) of each command over
    repeat runs, taking turns."""
    a, b = [], []
    for _ in range(repeat):
        a.append(measure(first, 600))
        b.append(measure(second, 600))
    return min(m[0] for m in a), min(m[0] for m in b), max(m[1] for m in a) / 1024, max(m[1] for m in b) / 1024


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--quillet-run", required=True)
    p.add_argument("--circuits", default="", help="comma-separated names; default: every .blif file")
    p.add_argument("--bench", default=BENCH)
    p.add_argument("--repeat", type=int, default=3)
    args = p.parse_args()
    if not ensure_abc():
        print("berkeley-abc is not available", file=sys.stderr)
        return 1
    q = os.path.abspath(args.quillet_run)
    if args.circuits:
        files = [os.path.join(args.bench, c + ".blif") for c in args.circuits.split(",")]
    else:
        files = sorted(glob.glob(os.path.join(args.bench, "*.blif")))

    rows = []
    with tempfile.TemporaryDirectory(prefix="quillet-read-") as work:
        trace = os.path.join(work, "trace.log")
        for f in files:
            name = os.path.basename(f)[:-len(".blif")]
            size = os.path.getsize(f)
            ql, al, qm, am = least_of_both([q, f, "--random", "0", "--trace", trace],
                                   ["berkeley-abc", "-c", "read_blif " + f], args.repeat)
            rows.append((ql / al, name, size, ql, al, qm, am))
            print("%-14s %9d bytes  quillet %.3fs %.1fMB  ABC %.3fs %.1fMB" % (name, size, ql, qm, al, am),
                  file=sys.stderr, flush=True)

    rows.sort(reverse=True)
    print("| circuit | bytes | quillet load s | quillet MB/s | ABC read_blif s | quillet/ABC time "
          "| quillet peak MB | ABC peak MB | quillet/ABC memory |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for ratio, name, size, ql, al, qm, am in rows:
        print("| %s | %d | %.3f | %.1f | %.3f | %.2f | %.1f | %.1f | %.2f |" % (
            name, size, ql, size / 1e6 / max(ql, 1e-3), al, ratio, qm, am, qm / am))
    slower = [r for r in rows if r[0] > 1.0]
    print("quillet slower on %d of %d files%s" % (
        len(slower), len(rows), (": " + ", ".join(r[1] for r in slower)) if slower else ""))
    heavier = [r for r in rows if r[5] > r[6]]
    print("quillet uses more memory on %d of %d files%s" % (
        len(heavier), len(rows), (": " + ", ".join(r[1] for r in heavier)) if heavier else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
