#!/usr/bin/env python3
"""Benchmark circuits written back by ABC import to files that simulate like
the originals: berkeley-abc reads a circuit, makes it an AIG (strash) and
writes it; quillet-import turns that into our subset; quillet-run gives the
same lines on the same random inputs for the original and the import. The
import reads back in berkeley-abc with the original's inputs, outputs and
latches: a declaration written over several lines would take in the
directive after it there.

Skipped (status 77) where berkeley-abc or the benchmark folder is absent.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Small and medium circuits, sequential and combinational.
CIRCUITS = ["s27", "s208", "s298", "s344", "s382", "s526", "s820", "s1196", "b01", "c17", "c432", "c880"]
REACTIONS = "300"


def run(cmd):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def interface(circuit):
    """Inputs, outputs and latches as berkeley-abc counts them."""
    r = run(["berkeley-abc", "-c", "read_blif %s; print_stats" % circuit])
    m = re.search(r"i/o\s*=\s*(\d+)/\s*(\d+)\s+lat\s*=\s*(\d+)", r.stdout)
    return m.groups() if m else r.stdout[-300:]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--quillet-import", required=True)
    p.add_argument("--quillet-run", required=True)
    p.add_argument("--bench", required=True, help="folder of the shared benchmark circuits")
    args = p.parse_args()
    if shutil.which("berkeley-abc") is None:
        print("skipped: berkeley-abc is missing (scripts/install-deps.sh installs it)")
        return 77
    present = [c for c in CIRCUITS if os.path.exists(os.path.join(args.bench, c + ".blif"))]
    if not present:
        print("skipped: no benchmark circuits in %s" % args.bench)
        return 77
    failed = 0
    with tempfile.TemporaryDirectory(prefix="quillet-abc-") as work:
        for seed, name in enumerate(present, 1):
            original = os.path.join(args.bench, name + ".blif")
            written = os.path.join(work, name + ".abc.blif")
            imported = os.path.join(work, name + ".q.blif")
            problem = None
            r = run(["berkeley-abc", "-c", "read_blif %s; strash; write_blif %s" % (original, written)])
            if r.returncode != 0 or not os.path.exists(written):
                problem = "berkeley-abc failed: " + (r.stdout + r.stderr)[-2000:]
            if problem is None:
                r = run([args.quillet_import, written, "-o", imported])
                if r.returncode != 0:
                    problem = "quillet-import failed: " + r.stderr[-2000:]
            if problem is None:
                stats = [interface(c) for c in (original, imported)]
                if stats[0] != stats[1]:
                    problem = "berkeley-abc reads the import as %s, the original as %s" % (stats[1], stats[0])
            if problem is None:
                lines = []
                for circuit in (original, imported):
                    r = run([args.quillet_run, circuit, "--random", REACTIONS, "--seed", str(seed),
                             "--header", "--trace", "/dev/null"])
                    if r.returncode != 0:
                        problem = "quillet-run failed on %s: %s" % (circuit, r.stderr[-2000:])
                    lines.append(r.stdout.splitlines())
                if problem is None and lines[0] != lines[1]:
                    k = next((i for i, (a, b) in enumerate(zip(*lines)) if a != b), min(map(len, lines)))
                    problem = "line %d differs" % (k + 1)
            print("%s %s %s" % ("ok  " if problem is None else "FAIL", name, problem or ""), flush=True)
            failed += problem is not None
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
