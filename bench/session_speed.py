#!/usr/bin/env python3
"""Speed of quillet-run's interactive session.

1. Names: a generated circuit of about 1,000,000 signals (1,000 inputs, a
   tree of two-input gates, written to a temporary folder and removed after)
   is opened in a session; find, show and watch with patterns (a literal
   prefix, a '?' at the end, a '*' on both sides that scans every name, a
   whole name) are timed from the moment the command is written to the
   moment its closing "." is read, each asked twice (the first exact name
   builds the name index). Target: well under 100 ms.
2. Reactions: "step 1000" (the watched outputs printed after each
   reaction), --rounds times in one session on b19, against quillet-run
   --random N and against --vectors with the session's constant inputs
   (N = 1000 x rounds), as CPU seconds per reaction with the load
   excluded: (t(N) - t(0)) / N, medians of --repeat runs. Several rounds
   because the shared machine's noise is as large as 1000 reactions.
   The evaluation's cost depends on the input values, so the batch run
   with the same constant inputs is the one to compare with; --random is
   shown too, as the batch run most often used. Target: within 10 %.

usage: bench/session_speed.py --quillet-run build/app/quillet-run
                              [--signals 1000000] [--rounds 5] [--repeat 5]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BENCH = os.path.normpath(os.path.join(HERE, "..", "..", "shared", "bench", "blif"))


def write_big_circuit(path, signals, inputs=1000):
    """inputs inputs i0..; then gates g0.. each the AND or XOR of two earlier
    signals; the last 16 gates are the outputs' sources."""
    names = ["i%d" % k for k in range(inputs)]
    gates = signals - inputs - 16
    with open(path, "w") as f:
        f.write(".model big\n.inputs %s\n" % " ".join(names))
        f.write(".outputs %s\n" % " ".join("o%d" % k for k in range(16)))
        for g in range(gates):
            a = names[(g * 7919) % len(names)]
            b = names[(g * 104729 + 1) % len(names)]
            n = "g%d" % g
            f.write(".names %s %s %s\n%s\n" % (a, b, n, "11 1" if g % 2 else "10 1\n01 1"))
            names.append(n)
        for k in range(16):
            f.write(".names %s o%d\n1 1\n" % (names[-1 - k], k))
        f.write(".end\n")


class session:
    def __init__(self, cmd):
        self.p = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  bufsize=0)

    def ask(self, command):
        """The answer's lines and the wall seconds it took."""
        start = time.perf_counter()
        self.p.stdin.write((command + "\n").encode())
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("the session ended during %r" % command)
            if line == b".\n":
                break
            lines.append(line)
        return lines, time.perf_counter() - start

    def close(self):
        self.p.stdin.close()
        self.p.stdout.read()
        return self.p.wait()


def cpu_seconds(cmd, stdin_text=None):
    """User + system CPU seconds of the command, which must succeed."""
    with tempfile.TemporaryFile() as given:
        if stdin_text is not None:
            given.write(stdin_text.encode())
            given.seek(0)
        p = subprocess.Popen(cmd, stdin=given if stdin_text is not None else subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(p.pid, 0)
        if os.waitstatus_to_exitcode(status) not in (0, 3):
            raise RuntimeError("%s failed: %s" % (" ".join(cmd[:3]), p.stderr.read().decode()[-400:]))
    return usage.ru_utime + usage.ru_stime


def per_reaction(make, n, repeat):
    """Median CPU seconds per reaction, the load (the same command with 0
    reactions) taken off."""
    load = statistics.median(cpu_seconds(*make(0)) for _ in range(repeat))
    full = statistics.median(cpu_seconds(*make(n)) for _ in range(repeat))
    return (full - load) / n, load


def names_part(q, signals, work):
    circuit = os.path.join(work, "big.blif")
    write_big_circuit(circuit, signals)
    s = session([q, circuit, "--interactive", "--quiet", "--trace", os.path.join(work, "big.log")])
    last = signals - 1000 - 17
    commands = [
        "find g12345?",
        "find g99999*",
        "find *77777*",
        "find g%d" % last,
        "show g4242?",
        "show *99999*",
        "watch g31415?",
        "unwatch g31415?",
        "watch g%d" % (last // 2),
    ]
    print("session over %d signals: wall ms from command to answer (first, second time)" % signals)
    print("| command | answer lines | first ms | second ms |")
    print("|---|---:|---:|---:|")
    worst = 0.0
    loaded = time.perf_counter()
    s.ask("help")  # the circuit is read before the first answer
    print("(load and first answer: %.1f s)" % (time.perf_counter() - loaded), file=sys.stderr)
    for c in commands:
        lines, first = s.ask(c)
        _, second = s.ask(c)
        worst = max(worst, first, second)
        print("| %s | %d | %.1f | %.1f |" % (c, len(lines), first * 1000, second * 1000))
    s.close()
    print("slowest answer: %.1f ms (target: well under 100 ms)" % (worst * 1000))


def reactions_part(q, bench, rounds, repeat, work):
    n = 1000 * rounds
    circuit = os.path.join(bench, "b19.blif")
    trace = os.path.join(work, "b19.log")
    listing = subprocess.run([q, circuit, "--list-signals", "--quiet", "--trace", trace], stdout=subprocess.PIPE, check=True,
                             text=True).stdout
    inputs = sum(1 for line in listing.splitlines() if line.startswith("input "))
    base = [q, circuit, "--quiet", "--trace", trace]
    random_rate, random_load = per_reaction(lambda k: (base + ["--random", str(k)],), n, repeat)
    vectors = os.path.join(work, "zeros.txt")

    def constant(k):
        with open(vectors, "w") as f:
            f.write(("0" * inputs + "\n") * k)
        return (base + ["--vectors", vectors],)

    constant_rate, _ = per_reaction(constant, n, repeat)
    session_rate, session_load = per_reaction(
        lambda k: (base + ["--interactive"], "set *=0\n" + "step 1000\n" * (k // 1000)), n, repeat)
    print()
    print("b19, %d reactions, CPU us per reaction (load excluded; medians of %d)" % (n, repeat))
    print("| run | us/reaction | load s |")
    print("|---|---:|---:|")
    print("| quillet-run --random %d | %.1f | %.2f |" % (n, random_rate * 1e6, random_load))
    print("| quillet-run --vectors (constant 0) | %.1f | |" % (constant_rate * 1e6))
    print("| session: set *=0, step 1000 x %d | %.1f | %.2f |" % (rounds, session_rate * 1e6, session_load))
    print("session / --random: %.3f, session / constant vectors: %.3f (target: within 10 %%)" % (
        session_rate / random_rate, session_rate / constant_rate))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--quillet-run", required=True)
    p.add_argument("--bench", default=BENCH)
    p.add_argument("--signals", type=int, default=1_000_000)
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--repeat", type=int, default=5)
    args = p.parse_args()
    q = os.path.abspath(args.quillet_run)
    with tempfile.TemporaryDirectory(prefix="quillet-session-speed-") as work:
        names_part(q, args.signals, work)
        reactions_part(q, args.bench, args.rounds, args.repeat, work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
