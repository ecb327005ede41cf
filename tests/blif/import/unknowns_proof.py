#!/usr/bin/env python3
"""Carried unknowns proven against Icarus Verilog, in the direction that is
sound: quillet's three values are exact, Verilog's pessimistic.

Each design of our own is imported by quillet-import (the registers without
a Verilog initial value marked in the map), and its imported gate-level
circuit is written as Verilog by the differential test's converter, the
marked registers starting at x. quillet-run runs it with --init x
--unknowns carry, Icarus runs the Verilog, on the same vectors, some of
whose input bits are x. On every output bit of every reaction: where
Icarus is 0 or 1 quillet agrees, and where quillet is x Icarus is x too.
The bits where quillet is known and Icarus is x (Verilog's pessimism) are
counted and printed.

Skipped (status 77) with a message where yosys is absent.
"""
import os
import random
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "run", "diff"))
import blif2verilog  # noqa: E402
from verilog_proof import proof_tools, run, signal_lists  # noqa: E402

CYCLES = 120

DESIGNS = {
    # A register left out of the reset.
    "missed": open(os.path.join(HERE, "..", "..", "..", "examples", "reset_missed.v")).read(),
    # A multiply-accumulator: an unknown operand makes the sum unknown, a
    # reset makes it known again; a mask whose AND with its complement is 0.
    "mac": """
module mac(input clk, input rst, input en, input [3:0] a, input [3:0] b, output reg [7:0] acc,
           output zero, output same);
  always @(posedge clk)
    if (rst) acc <= 8'd0;
    else if (en) acc <= acc + a * b;
  assign zero = acc == 8'd0;
  assign same = (acc[0] & ~acc[0]) | (a[1] | ~a[1]);
endmodule
""",
    # A state machine with no reset at all, and a select between equal words.
    "fsm": """
module fsm(input clk, input x, input s, output reg [1:0] st, output eq);
  always @(posedge clk)
    case (st)
      2'd0: st <= x ? 2'd1 : 2'd0;
      2'd1: st <= x ? 2'd2 : 2'd0;
      default: st <= 2'd0;
    endcase
  assign eq = s ? st[1] & st[0] : st[0] & st[1];
endmodule
""",
}


def check(tools, top, work, seed):
    case = os.path.join(work, top)
    os.mkdir(case)
    verilog = os.path.join(case, top + ".v")
    with open(verilog, "w") as f:
        f.write(DESIGNS[top])
    circuit = os.path.join(case, top + ".blif")
    r = run([tools.quillet_import, verilog, "-o", circuit])
    if r.returncode != 0:
        return "quillet-import failed: " + r.stderr[-2000:], 0, 0
    with open(os.path.join(case, top + ".map")) as f:
        unknown = {line.split()[1] for line in f if line.startswith(".uninit ")}
    if not unknown:
        return "the map marks no register without an initial value", 0, 0
    inputs, outputs = signal_lists(tools.quillet_run, circuit)
    rng = random.Random(seed)
    # A reset now and then; one input bit in ten unknown.
    vectors = ["".join(("1" if k < 2 or rng.random() < 0.05 else "0") if n == "rst" else
                       rng.choice("01x" if rng.random() < 0.1 else "01") for n in inputs) for k in range(CYCLES)]
    vector_file, memory_file = os.path.join(case, "v.txt"), os.path.join(case, "v.mem")
    with open(memory_file, "w") as f:
        f.write("".join(v + "\n" for v in vectors))
    # Plain vector lines hold 0 and 1 only: x needs a named file.
    with open(vector_file, "w") as f:
        f.write("@ " + " ".join(inputs) + "\n" + "".join(" ".join(v) + "\n" for v in vectors))
    with open(circuit) as f:
        blif = blif2verilog.parse_blif(f.read())
    bench = os.path.join(case, "tb.v")
    with open(bench, "w") as f:
        f.write(blif2verilog.to_testbench(blif, inputs, outputs, CYCLES, memory_file, unknown=unknown))
    compiled = os.path.join(case, "tb.vvp")
    r = run(["iverilog", "-o", compiled, bench])
    if r.returncode != 0:
        return "iverilog failed: " + r.stderr[-2000:], 0, 0
    expected = [line for line in run(["vvp", "-n", compiled]).stdout.splitlines() if re.fullmatch(r"[01xz]+", line)]
    r = run([tools.quillet_run, circuit, "--vectors", vector_file, "--init", "x", "--unknowns", "carry",
             "--trace", "/dev/null"])
    if r.returncode != 0:
        return "quillet-run failed: " + r.stderr[-2000:], 0, 0
    got = [line.replace(" ", "") for line in r.stdout.splitlines()]
    if len(expected) != CYCLES or len(got) != CYCLES:
        return "%d lines from vvp, %d from quillet-run" % (len(expected), len(got)), 0, 0
    pessimism = unknown_in_both = 0
    for k, (e, g) in enumerate(zip(expected, got)):
        for i, (a, b) in enumerate(zip(e, g)):
            if a in "01" and a != b:
                return "reaction %d, %s: iverilog %s, quillet-run %s (inputs %s)" % (
                    k + 1, outputs[i], a, b, vectors[k]), 0, 0
            if b == "x" and a in "01":
                return "reaction %d, %s: quillet-run x where Icarus knows %s" % (k + 1, outputs[i], a), 0, 0
            pessimism += a not in "01" and b != "x"
            unknown_in_both += a not in "01" and b == "x"
    return None, pessimism, unknown_in_both


def main():
    tools, status = proof_tools()
    if status is not None:
        return status
    failed = 0
    with tempfile.TemporaryDirectory(prefix="quillet-unknowns-") as work:
        for seed, top in enumerate(DESIGNS, 1):
            try:
                problem, pessimism, both = check(tools, top, work, seed)
            except Exception as e:  # a harness failure is a failure too
                problem, pessimism, both = "%s: %s" % (type(e).__name__, e), 0, 0
            print("%s %-7s %s" % ("ok  " if problem is None else "FAIL", top, problem or
                                  "%d bits known to quillet where Icarus has x, %d unknown to both" % (pessimism, both)),
                  flush=True)
            failed += problem is not None
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
