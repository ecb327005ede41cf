#!/usr/bin/env python3
"""Small random BLIF circuits for the differential test.

Acyclic logic over inputs and registers, with locals and outputs that other
blocks may read, covers of 0 to 5 rows with "-" entries, covers listing the
ON-set (rows ending in 1, sometimes "-") or the OFF-set (rows ending in 0),
constant blocks, and blocks and latches in shuffled file order. Every name
is used in one class only, so the circuit is well formed.
"""
import random
import sys


def random_name(rng, used):
    first = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_@"
    rest = first + "0123456789"
    while True:
        name = rng.choice(first) + "".join(rng.choice(rest) for _ in range(rng.randint(0, 6)))
        if name not in used:
            used.add(name)
            return name


def cover(rng, fanin):
    """Rows of one block: (text rows, kind)."""
    kind = rng.choice(["on", "on", "off"])
    rows = []
    for _ in range(rng.choice([0, 1, 1, 2, 2, 3, 5]) if fanin else rng.choice([0, 1])):
        part = "".join(rng.choice("0011-") for _ in range(fanin))
        if kind == "off":
            out = "0"
        else:
            out = "-" if rng.random() < 0.1 else "1"
        rows.append((part + " " + out) if fanin else out)
    return rows


def generate(seed):
    rng = random.Random(seed)
    used = set()
    inputs = [random_name(rng, used) for _ in range(rng.choice([0, 1, 2, 3, 4, 5, 6, 6]))]
    registers = [random_name(rng, used) for _ in range(rng.randint(0, 6))]
    nexts = [random_name(rng, used) for _ in registers]
    outputs = [random_name(rng, used) for _ in range(rng.randint(1, 5))]
    locals_ = [random_name(rng, used) for _ in range(rng.randint(0, 15))]

    # Outputs and locals in one random order; each reads only earlier ones.
    internal = outputs + locals_
    rng.shuffle(internal)
    sources = inputs + registers
    blocks = []
    for name in internal:
        fanin = rng.choice([0, 1, 2, 2, 3, 3, 4, 4]) if sources else 0
        fanin = min(fanin, len(sources))
        # Half the columns read inputs and registers, so that values move.
        base = inputs + registers
        ins = []
        while len(ins) < fanin:
            pick = rng.choice(base if base and rng.random() < 0.5 else sources)
            if pick not in ins:
                ins.append(pick)
        blocks.append((ins + [name], cover(rng, fanin)))
        sources = sources + [name]
    for name in nexts:
        fanin = min(rng.choice([1, 2, 2, 3, 3, 4]), len(sources)) if sources else 0
        ins = rng.sample(sources, fanin)
        blocks.append((ins + [name], cover(rng, fanin)))

    items = [("names", b) for b in blocks]
    items += [("latch", (n, r, rng.choice("01"))) for n, r in zip(nexts, registers)]
    rng.shuffle(items)
    lines = [".model gen%d" % seed]
    if inputs:
        lines.append(".inputs " + " ".join(inputs))
    lines.append(".outputs " + " ".join(outputs))
    for kind, item in items:
        if kind == "latch":
            lines.append(".latch %s %s %s" % item)
        else:
            names, rows = item
            lines.append(".names " + " ".join(names))
            lines.extend(rows)
    lines.append(".end")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    sys.stdout.write(generate(int(sys.argv[1]) if len(sys.argv) > 1 else 1))
