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
missing. With --against OTHER, a second quillet-run (an earlier build, say)
loads every file too, taking turns with the first, and the table gains its
time and peak and the ratios of the two: whether a change made loading
slower or heavier.

usage: bench/read_speed.py --quillet-run build/app/quillet-run
                           [--circuits s38584,b19] [--repeat 3]
                           [--against ../before/build/app/quillet-run]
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
    p.add_argument("--against", help="another quillet-run to compare the loads with")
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
            load = [q, f, "--random", "0", "--trace", trace]
            ql, al, qm, am = least_of_both(load, ["berkeley-abc", "-c", "read_blif " + f], args.repeat)
            before = None
            if args.against:
                # Both quillet-runs again, taking turns, so that the two are
                # compared under the same load of the machine.
                ql, bl, qm, bm = least_of_both(load, [os.path.abspath(args.against)] + load[1:], args.repeat)
                before = (bl, bm)
            rows.append((ql / al, name, size, ql, al, qm, am, before))
            print("%-14s %9d bytes  quillet %.3fs %.1fMB  ABC %.3fs %.1fMB%s" % (
                name, size, ql, qm, al, am, "  before %.3fs %.1fMB" % before if before else ""),
                  file=sys.stderr, flush=True)

    rows.sort(key=lambda r: r[:7], reverse=True)
    against = " before s | before peak MB | time/before | peak/before |" if args.against else ""
    print("| circuit | bytes | quillet load s | quillet MB/s | ABC read_blif s | quillet/ABC time "
          "| quillet peak MB | ABC peak MB | quillet/ABC memory |" + against)
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|" + ("---:|" * 4 if args.against else ""))
    for ratio, name, size, ql, al, qm, am, before in rows:
        print("| %s | %d | %.3f | %.1f | %.3f | %.2f | %.1f | %.1f | %.2f |" % (
            name, size, ql, size / 1e6 / max(ql, 1e-3), al, ratio, qm, am, qm / am) +
              (" %.3f | %.1f | %.2f | %.2f |" % (before[0], before[1], ql / max(before[0], 1e-3), qm / before[1])
               if before else ""))
    slower = [r for r in rows if r[0] > 1.0]
    print("quillet slower on %d of %d files%s" % (
        len(slower), len(rows), (": " + ", ".join(r[1] for r in slower)) if slower else ""))
    heavier = [r for r in rows if r[5] > r[6]]
    print("quillet uses more memory on %d of %d files%s" % (
        len(heavier), len(rows), (": " + ", ".join(r[1] for r in heavier)) if heavier else ""))
    if args.against:
        # Loads under 10 ms are within the clock's grain.
        later = [r for r in rows if r[3] > 1.05 * r[7][0] and r[3] > 0.01]
        grown = [r for r in rows if r[5] > 1.01 * r[7][1]]
        print("slower than before (by over 5%%) on %d of %d files%s" % (
            len(later), len(rows), (": " + ", ".join(r[1] for r in later)) if later else ""))
        print("heavier than before (by over 1%%) on %d of %d files%s" % (
            len(grown), len(rows), (": " + ", ".join(r[1] for r in grown)) if grown else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
