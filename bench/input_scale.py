#!/usr/bin/env python3
"""Inputs whose work once grew with their square, at three sizes each:
  - names: quillet-import on a circuit whose inputs all rewrite to one base
    (x[[[[, x[[[], x[[[(, ... all become x____), 4,000 / 8,000 / 16,000;
  - models: quillet-import on a top instantiating each of N one-cover
    models once, 20,000 / 40,000 / 80,000;
  - ring: quillet-run --random 1 on a ring of N buffers (a combinational
    loop, status 1), 2,500 / 5,000 / 10,000. Its loop report holds a
    dependency tree indented one step per level, so its text grows with
    the square of N (printed as MB): that text is the one thing allowed
    to grow so, since the report shows the whole tree; it goes to /dev/null.
For each, the CPU seconds (user + system) of the program, medians of
--repeat runs with the spread, the peak resident memory, and the time per
element at the largest size over that at the smallest (1.00 is linear, 4
or more is quadratic).

usage: bench/input_scale.py --quillet-import build/app/quillet-import
                            --quillet-run build/app/quillet-run [--repeat 3]
                            [--only names,models,ring] [--scale 1]
"""
import argparse
import itertools
import os
import subprocess
import sys
import tempfile

from run_speed import Series, fmt


def names_circuit(path, n):
    """n inputs that all rewrite to x____ (one per combination of brackets)."""
    names = ["x" + "".join(c) for c in itertools.islice(itertools.product("[](){}", repeat=6), n)]
    with open(path, "w") as f:
        f.write(".model m\n")
        for k in range(0, n, 16):
            f.write(".inputs " + " ".join(names[k:k + 16]) + "\n")
        f.write(".outputs y\n.names %s y\n1 1\n.end\n" % names[0])


def models_circuit(path, n):
    """A top with one instance of each of n models, each a single cover."""
    with open(path, "w") as f:
        f.write(".model top\n.inputs a\n")
        for k in range(0, n, 16):
            f.write(".outputs " + " ".join("y%d" % j for j in range(k, min(n, k + 16))) + "\n")
        for j in range(n):
            f.write(".subckt m%d a=a y=y%d\n" % (j, j))
        f.write(".end\n")
        for j in range(n):
            f.write(".model m%d\n.inputs a\n.outputs y\n.names a y\n0 1\n.end\n" % j)


def ring_circuit(path, n):
    """n buffers in a ring, read by the one output."""
    with open(path, "w") as f:
        f.write(".model ring\n.inputs a\n.outputs o\n.names a b%d o\n11 1\n" % (n - 1))
        for i in range(n):
            f.write(".names b%d b%d\n1 1\n" % ((i - 1) % n, i))
        f.write(".end\n")


def measure(cmd, status, cwd):
    """(CPU seconds, peak kB) of the command, which must end with status;
    standard output and error are thrown away."""
    with tempfile.NamedTemporaryFile(mode="r") as peak:
        wrapped = ["/usr/bin/time", "-f", "%M", "-o", peak.name] if os.path.exists("/usr/bin/time") else []
        p = subprocess.Popen(wrapped + cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=cwd)
        _, raw, usage = os.wait4(p.pid, 0)
        code = os.waitstatus_to_exitcode(raw)
        if code != status:
            raise RuntimeError("%s ended with status %d, not %d" % (" ".join(cmd), code, status))
        words = peak.read().split()
        kb = int(words[-1]) if words and words[-1].isdigit() else usage.ru_maxrss
    return usage.ru_utime + usage.ru_stime, kb


def report_bytes(q, f, cwd):
    """The size of the loop report (standard error) on this ring."""
    p = subprocess.Popen([q, f, "--random", "1"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, cwd=cwd)
    total = 0
    while True:
        block = p.stderr.read(1 << 20)
        if not block:
            break
        total += len(block)
    p.wait()
    return total


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--quillet-import", required=True)
    p.add_argument("--quillet-run", required=True)
    p.add_argument("--repeat", type=int, default=3)
    p.add_argument("--only", default="names,models,ring")
    p.add_argument("--scale", type=float, default=1.0, help="multiplies every size")
    args = p.parse_args()
    imp, run = os.path.abspath(args.quillet_import), os.path.abspath(args.quillet_run)
    cases = {
        "names": (names_circuit, (4000, 8000, 16000), lambda f: [imp, f, "-o", "out.blif"], 0),
        "models": (models_circuit, (20000, 40000, 80000), lambda f: [imp, f, "-o", "out.blif"], 0),
        "ring": (ring_circuit, (2500, 5000, 10000), lambda f: [run, f, "--random", "1", "--trace", "t.log"], 1),
    }
    rows = []
    with tempfile.TemporaryDirectory(prefix="quillet-scale-") as work:
        for what in args.only.split(","):
            write, sizes, command, status = cases[what]
            first = None
            for n in (int(s * args.scale) for s in sizes):
                f = os.path.join(work, "%s%d.blif" % (what, n))
                write(f, n)
                cpu, peak = Series(), Series()
                for _ in range(args.repeat):
                    c, kb = measure(command(f), status, work)
                    cpu.add(c)
                    peak.add(kb / 1024)
                extra = fmt(report_bytes(run, f, work) / 1e6) + " MB report" if what == "ring" else ""
                per = cpu.mid() / n
                first = first or per
                rows.append((what, n, cpu, peak, per / first, extra))
                print("%s %d: %ss %s" % (what, n, cpu.spread(), extra), file=sys.stderr, flush=True)
                os.remove(f)

    print("CPU seconds, medians (least–most) of %d rounds" % args.repeat)
    print("| input | size | CPU s | peak MB | time per element / at the smallest size | |")
    print("|---|---:|---:|---:|---:|---|")
    for what, n, cpu, peak, ratio, extra in rows:
        print("| %s | %d | %s | %s | %.2f | %s |" % (what, n, cpu.spread(), fmt(peak.mid()), ratio, extra))
    print("1.00 is linear; 2.00 at the middle size and 4.00 at the largest is quadratic")
    return 0


if __name__ == "__main__":
    sys.exit(main())
