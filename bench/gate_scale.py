#!/usr/bin/env python3
"""Load, memory and one reaction of quillet-run on generated circuits of
1,000,000, 3,000,000 and 10,000,000 two-input gates with registers.

The circuits are written to a temporary folder and removed afterwards (the
largest is about 300 MB). Each has 64 inputs, one register for every 100
gates, and layers of 10,000 gates: a gate of the first layer reads two of
the inputs and registers, a gate of a later layer two gates of the layer
before, or one of them and a register; AND, OR, XOR and NAND in turn. The
registers load gates spread over the whole circuit; the last 64 gates are
the outputs. A fixed seed makes the files the same on every run.

For each size, the programs' CPU seconds (user + system) and GNU time's
peak resident memory, medians of --repeat rounds with the spread:
  - load: quillet-run FILE --random 0 --trace LOG (read with its trace log,
    checks, first reaction), as bench/run_speed.py measures it, as gates
    per second; the times of the three sizes show whether it is linear;
  - peak memory and bytes per two-input gate (target: at most 300);
  - one reaction: CPU seconds of "step K" in a session (--interactive,
    K = --reactions, after a first "step 1"), divided by K, --repeat times
    in the same session: the load's noise, seconds on the largest circuit,
    stays out of it (target: under 50 ms on the largest).

usage: bench/gate_scale.py --quillet-run build-rel/app/quillet-run
                           [--sizes 1000000,3000000,10000000] [--repeat 3]
"""
import argparse
import os
import random
import sys
import tempfile
import time

from run_speed import Series, fmt, measure
from session_speed import session

WIDTH = 10_000
INPUTS = 64
OUTPUTS = 64
COVERS = ["11 1\n", "1- 1\n-1 1\n", "10 1\n01 1\n", "0- 1\n-0 1\n"]


def write_circuit(path, gates, seed=17):
    registers = max(gates // 100, 1)
    rnd = random.Random(seed)
    pool = ["i%d" % k for k in range(INPUTS)] + ["r%d" % k for k in range(registers)]
    with open(path, "w") as f:
        f.write(".model gates%d\n.inputs %s\n" % (gates, " ".join(pool[:INPUTS])))
        f.write(".outputs %s\n" % " ".join("g%d" % g for g in range(gates - OUTPUTS, gates)))
        for k in range(registers):
            f.write(".latch g%d r%d 0\n" % (min(k * 100 + 99, gates - 1), k))
        chunk = []
        for g in range(gates):
            first = g - g % WIDTH - WIDTH
            if first < 0:
                x, y = pool[rnd.randrange(len(pool))], pool[rnd.randrange(len(pool))]
            else:
                x = "g%d" % (first + rnd.randrange(WIDTH))
                y = "r%d" % rnd.randrange(registers) if rnd.randrange(8) == 0 else \
                    "g%d" % (first + rnd.randrange(WIDTH))
            chunk.append(".names %s %s g%d\n%s" % (x, y, g, COVERS[g % 4]))
            if len(chunk) == 100_000:
                f.write("".join(chunk))
                chunk = []
        f.write("".join(chunk))
        f.write(".end\n")


def process_cpu(pid):
    """CPU seconds (user + system) the process has used so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def reaction_times(q, f, trace, k, repeat):
    """Milliseconds of CPU per reaction over steps of k reactions in one session."""
    times = Series()
    s = session([q, f, "--interactive", "--trace", trace])
    s.ask("step 1")
    for _ in range(repeat):
        before = process_cpu(s.p.pid)
        s.ask("step %d" % k)
        times.add((process_cpu(s.p.pid) - before) / k * 1000)
    s.close()
    return times


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--quillet-run", required=True)
    p.add_argument("--sizes", default="1000000,3000000,10000000")
    p.add_argument("--repeat", type=int, default=3)
    p.add_argument("--reactions", type=int, default=20)
    args = p.parse_args()
    q = os.path.abspath(args.quillet_run)

    rows = []
    with tempfile.TemporaryDirectory(prefix="quillet-gates-") as work:
        trace = os.path.join(work, "trace.log")
        for gates in (int(s) for s in args.sizes.split(",")):
            f = os.path.join(work, "gates%d.blif" % gates)
            start = time.monotonic()
            write_circuit(f, gates)
            print("%d gates: %d bytes written in %.0f s" % (gates, os.path.getsize(f), time.monotonic() - start),
                  file=sys.stderr, flush=True)
            load, peak = Series(), Series()
            for _ in range(args.repeat):
                m0 = measure([q, f, "--random", "0", "--trace", trace], 3600)
                load.add(m0[0])
                peak.add(m0[1] * 1024)
            reaction = reaction_times(q, f, trace, args.reactions, args.repeat)
            rows.append((gates, os.path.getsize(f), load, peak, reaction))
            print("%d gates: load %ss, peak %sMB, reaction %sms" % (
                gates, load.spread(), fmt(peak.mid() / 2**20), reaction.spread()), file=sys.stderr, flush=True)
            os.remove(f)

    print("Generated circuits of two-input gates (1 register per 100 gates), medians (least–most) of %d rounds"
          % args.repeat)
    print("| gates | file MB | load CPU s | gates per s | s per million gates | peak MB | bytes per gate "
          "| one reaction ms |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|")
    for gates, size, load, peak, reaction in rows:
        print("| %d | %.0f | %s | %.3g | %.3g | %.0f | %.0f | %s |" % (
            gates, size / 1e6, load.spread(), gates / load.mid(), load.mid() / gates * 1e6,
            peak.mid() / 2**20, peak.mid() / gates, reaction.spread()))
    if len(rows) > 1:
        (g0, _, l0, _, _), (g1, _, l1, _, _) = rows[0], rows[-1]
        print("load time per gate at %d gates over that at %d: %.2f (1.00 is linear)" % (
            g1, g0, (l1.mid() / g1) / (l0.mid() / g0)))
    print("targets: at most 300 bytes per gate; one reaction under 50 ms on 10,000,000 gates")
    return 0


if __name__ == "__main__":
    sys.exit(main())
