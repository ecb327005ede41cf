#!/usr/bin/env python3
"""quillet-import's removal of what drives nothing, on random circuits.

Each random circuit is written in the BLIF subset quillet-run reads, with
live logic and dead logic mixed: covers, registers and register loops that
read the rest of the circuit but that no output reads. quillet-run runs the
circuit as written and as imported on the same random vectors, and both
must give the same outputs on every reaction; the importer must say it
dropped exactly what an independent walk from the outputs finds dead.
"""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile

CIRCUITS = 40
REACTIONS = 64


def random_circuit(rng):
    """(BLIF text, number of dead covers, number of dead registers)."""
    inputs = ["i%d" % k for k in range(rng.randint(1, 5))]
    registers = ["r%d" % k for k in range(rng.randint(0, 5))]
    pool = inputs + registers  # what a cover may read: no combinational loop
    covers = []  # (output, inputs, rows)
    for k in range(rng.randint(2, 14)):
        fanin = rng.sample(pool, min(len(pool), rng.randint(1, 3)))
        rows = sorted({"".join(rng.choice("01-") for _ in fanin) for _ in range(rng.randint(1, 3))})
        covers.append(("c%d" % k, fanin, rows))
        pool.append("c%d" % k)
    # Each register's next state is a cover of its own, as the subset wants.
    latches = []
    for r in registers:
        fanin = rng.sample(pool, min(len(pool), rng.randint(1, 2)))
        rows = ["".join(rng.choice("01") for _ in fanin)]
        covers.append(("n" + r, fanin, rows))
        latches.append(("n" + r, r, rng.choice("01")))
    candidates = [c[0] for c in covers if not c[0].startswith("n")]
    outputs = sorted(rng.sample(candidates, rng.randint(1, min(3, len(candidates)))))

    # The oracle: what the outputs reach, registers through their data.
    drivers = {c[0]: c[1] for c in covers}
    drivers.update({q: [d] for d, q, _ in latches})
    live, pending = set(), list(outputs)
    while pending:
        s = pending.pop()
        if s in live:
            continue
        live.add(s)
        pending.extend(drivers.get(s, []))
    dead_covers = sum(1 for c in covers if c[0] not in live)
    dead_latches = sum(1 for _, q, _ in latches if q not in live)

    text = ".model random\n.inputs %s\n.outputs %s\n" % (" ".join(inputs), " ".join(outputs))
    for d, q, init in latches:
        text += ".latch %s %s %s\n" % (d, q, init)
    for out, fanin, rows in covers:
        text += ".names %s %s\n" % (" ".join(fanin), out)
        text += "".join("%s 1\n" % row for row in rows)
    return text + ".end\n", dead_covers, dead_latches


def dropped(stderr):
    m = re.search(r"dropped, reaching no output: (?:(\d+) \.names blocks?)?(?: and )?(?:(\d+) registers?)?", stderr)
    return (int(m.group(1) or 0), int(m.group(2) or 0)) if m else (0, 0)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--quillet-import", required=True)
    p.add_argument("--quillet-run", required=True)
    tools = p.parse_args()
    rng = random.Random(2024)
    failed = 0
    with tempfile.TemporaryDirectory(prefix="quillet-dead-") as work:
        written, imported = os.path.join(work, "written.blif"), os.path.join(work, "imported.blif")
        for k in range(CIRCUITS):
            text, dead_covers, dead_latches = random_circuit(rng)
            with open(written, "w") as f:
                f.write(text)
            r = subprocess.run([tools.quillet_import, written, "-o", imported, "--no-map"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            problem = None
            if r.returncode != 0:
                problem = "quillet-import failed: " + r.stderr
            elif dropped(r.stderr) != (dead_covers, dead_latches):
                problem = "dropped %s, dead %s: %s" % (dropped(r.stderr), (dead_covers, dead_latches), r.stderr)
            else:
                runs = [subprocess.run([tools.quillet_run, c, "--random", str(REACTIONS), "--seed", str(k + 1),
                                        "--trace", "/dev/null"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                       text=True) for c in (written, imported)]
                if any(x.returncode != 0 for x in runs):
                    problem = "quillet-run failed: " + runs[0].stderr + runs[1].stderr
                elif runs[0].stdout != runs[1].stdout or len(runs[0].stdout.splitlines()) != REACTIONS:
                    problem = "outputs differ:\n%s\n%s" % (runs[0].stdout, runs[1].stdout)
            if problem:
                failed += 1
                print("FAIL circuit %d: %s\n%s" % (k, problem, text), flush=True)
    print("%d of %d random circuits agree" % (CIRCUITS - failed, CIRCUITS))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
