#!/usr/bin/env python3
"""quillet-import proven against the Verilog a circuit came from.

Each small design below is synthesised by yosys in two ways: with dffunmap
and LUT mapping (registers as .latch lines with their initial values), and
keeping yosys's flip-flop cells as .subckt lines (which carry no initial
value: every design starts from one value for all its registers, given to
--init). Each result is imported, run by quillet-run on random input
vectors, and compared cycle by cycle with Icarus Verilog simulating the
original Verilog on the same vectors. A reaction is one rising clock edge:
the clock is no input of the imported circuit.

Skipped (status 77) with a message where yosys is absent.
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

# (module, Verilog, the initial value of all its registers)
DESIGNS = [
    ("counter", """
module counter(input clk, input rst, input en, output [3:0] q);
  reg [3:0] r = 4'd0;
  always @(posedge clk)
    if (rst) r <= 4'd0;
    else if (en) r <= r + 4'd1;
  assign q = r;
endmodule
""", 0),
    ("lfsr", """
module lfsr(input clk, input step, output [7:0] q, output bit0);
  reg [7:0] s = 8'hff;
  always @(posedge clk)
    if (step) s <= {s[6:0], s[7] ^ s[5] ^ s[4] ^ s[3]};
  assign q = s;
  assign bit0 = s[0];
endmodule
""", 1),
    ("moore", """
module moore(input clk, input x, output reg z, output [1:0] st);
  reg [1:0] state = 2'd0;
  always @(posedge clk)
    case (state)
      2'd0: state <= x ? 2'd1 : 2'd0;
      2'd1: state <= x ? 2'd2 : 2'd0;
      2'd2: state <= x ? 2'd2 : 2'd3;
      default: state <= x ? 2'd1 : 2'd0;
    endcase
  always @(*) z = state == 2'd3;
  assign st = state;
endmodule
""", 0),
    ("accumulator", """
module accumulator(input clk, input [1:0] op, input [3:0] d, output [3:0] acc, output zero);
  reg [3:0] a = 4'd0;
  always @(posedge clk)
    case (op)
      2'd0: a <= a + d;
      2'd1: a <= a - d;
      2'd2: a <= a ^ d;
      default: a <= d;
    endcase
  assign acc = a;
  assign zero = a == 4'd0;
endmodule
""", 0),
    ("shifter", """
module shifter(input clk, input load, input sin, input [3:0] d, output [3:0] q, output sout);
  reg [3:0] r = 4'd0;
  always @(posedge clk)
    if (load) r <= d;
    else r <= {r[2:0], sin};
  assign q = r;
  assign sout = r[3];
endmodule
""", 0),
]

# The yosys scripts: the friendliest input (one flat module, registers as
# latches, LUTs), and the flip-flop cells left as they are.
FLOWS = {
    "latch-lut": "synth -flatten -top {top}; dffunmap; abc -lut 4; opt_clean; write_blif {out}",
    "cells": "synth -flatten -top {top}; write_blif {out}",
}
CYCLES = 200


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)


def signal_lists(quillet_run, circuit):
    r = run([quillet_run, circuit, "--list-signals", "--trace", "/dev/null"])
    if r.returncode != 0:
        raise RuntimeError("--list-signals failed: " + r.stderr[-2000:])
    inputs, outputs = [], []
    for line in r.stdout.splitlines():
        kind, name = line.split(" ", 1)
        (inputs if kind == "input" else outputs if kind == "output" else []).append(name)
    return inputs, outputs


def verilog_bit(name, renamed):
    """The Verilog port bit of an imported name: "q_3_" was "q[3]"."""
    old = renamed.get(name, name)
    m = re.fullmatch(r"(\w+)\[(\d+)\]", old)
    return "%s[%s]" % (m.group(1), m.group(2)) if m else old


def testbench(top, verilog_file, inputs, outputs, renamed, memory_file):
    ports = {}
    for name in inputs + outputs:
        old = renamed.get(name, name)
        m = re.fullmatch(r"(\w+)\[(\d+)\]", old)
        port, bit = (m.group(1), int(m.group(2))) if m else (old, -1)
        ports[port] = max(ports.get(port, -1), bit)
    lines = ["`timescale 1ns/1ns", '`include "%s"' % verilog_file, "module tb;", "  reg clk = 1'b0;",
             "  integer k;", "  reg [%d:0] vectors [0:%d];" % (max(len(inputs), 1) - 1, CYCLES - 1)]
    input_ports = {renamed.get(n, n).split("[")[0] for n in inputs}
    for port, top_bit in sorted(ports.items()):
        width = "[%d:0] " % top_bit if top_bit >= 0 else ""
        lines.append("  %s %s%s;" % ("reg" if port in input_ports else "wire", width, port))
    connections = ", ".join(".%s(%s)" % (p, p) for p in sorted(ports)) + ", .clk(clk)"
    lines.append("  %s dut(%s);" % (top, connections))
    lines.append("  initial begin")
    lines.append('    $readmemb("%s", vectors);' % memory_file)
    lines.append("    for (k = 0; k < %d; k = k + 1) begin" % CYCLES)
    if inputs:
        lines.append("      {%s} = vectors[k];" % ", ".join(verilog_bit(n, renamed) for n in inputs))
    lines.append('      #1 $display("%%b", {%s});' % ", ".join(verilog_bit(n, renamed) for n in outputs))
    lines.append("      clk = 1'b1; #1 clk = 1'b0; #1;")
    lines.append("    end")
    lines.append("    $finish;")
    lines.append("  end")
    lines.append("endmodule")
    return "\n".join(lines) + "\n"


def check(tools, top, verilog, init, flow, work, seed):
    verilog_file = os.path.join(work, top + ".v")
    with open(verilog_file, "w") as f:
        f.write(verilog)
    synthesised = os.path.join(work, "%s.%s.blif" % (top, flow))
    script = "read_verilog %s; %s" % (verilog_file, FLOWS[flow].format(top=top, out=synthesised))
    r = run(["yosys", "-q", "-p", script])
    if r.returncode != 0:
        return "yosys failed: " + r.stderr[-2000:]
    imported = os.path.join(work, "%s.%s.q.blif" % (top, flow))
    name_map = os.path.join(work, "%s.%s.map" % (top, flow))
    r = run([tools.quillet_import, synthesised, "-o", imported, "--map", name_map, "--init", str(init)])
    if r.returncode != 0:
        return "quillet-import failed: " + r.stderr[-2000:]
    with open(name_map) as f:
        renamed = dict(line.split(" ", 1) for line in f.read().splitlines())
    inputs, outputs = signal_lists(tools.quillet_run, imported)
    if "clk" in inputs:
        return "the clock is still an input"

    rng = random.Random(seed)
    vectors = ["".join(rng.choice("01") for _ in inputs) for _ in range(CYCLES)]
    vector_file = os.path.join(work, "vectors.txt")
    memory_file = os.path.join(work, "vectors.mem")
    with open(vector_file, "w") as f:
        f.write("".join((v or "-") + "\n" for v in vectors))
    with open(memory_file, "w") as f:
        f.write("".join((v or "0") + "\n" for v in vectors))
    bench = os.path.join(work, "tb.v")
    with open(bench, "w") as f:
        f.write(testbench(top, verilog_file, inputs, outputs, renamed, memory_file))
    compiled = os.path.join(work, "tb.vvp")
    r = run(["iverilog", "-o", compiled, bench])
    if r.returncode != 0:
        return "iverilog failed: " + r.stderr[-2000:]
    r = run(["vvp", "-n", compiled])
    if r.returncode != 0:
        return "vvp failed: " + r.stderr[-2000:]
    expected = [line for line in r.stdout.splitlines() if re.fullmatch(r"[01xz]+", line)]
    r = run([tools.quillet_run, imported, "--vectors", vector_file, "--trace", "/dev/null"])
    if r.returncode != 0:
        return "quillet-run failed: " + r.stderr[-2000:]
    got = [line.replace(" ", "") for line in r.stdout.splitlines()]
    if len(expected) != CYCLES or len(got) != CYCLES:
        return "%d lines from vvp, %d from quillet-run, for %d cycles" % (len(expected), len(got), CYCLES)
    for k, (e, g) in enumerate(zip(expected, got)):
        if e != g:
            return "cycle %d: iverilog %s, quillet-run %s (outputs %s, inputs %s = %s)" % (
                k, e, g, " ".join(outputs), " ".join(inputs), vectors[k])
    return None


def proof_tools():
    """The programs' paths from the command line, and the status to end with
    at once: 77 without yosys, 1 without Icarus, else None."""
    p = argparse.ArgumentParser()
    p.add_argument("--quillet-import", required=True)
    p.add_argument("--quillet-run", required=True)
    tools = p.parse_args()
    if shutil.which("yosys") is None:
        print("skipped: yosys is missing (Debian package yosys; scripts/install-deps.sh installs it)")
        return tools, 77
    for tool in ("iverilog", "vvp"):
        if shutil.which(tool) is None:
            print("%s is missing (Debian package iverilog; scripts/install-deps.sh installs it)" % tool)
            return tools, 1
    return tools, None


def main():
    tools, status = proof_tools()
    if status is not None:
        return status
    failed = 0
    with tempfile.TemporaryDirectory(prefix="quillet-import-") as work:
        for seed, (top, verilog, init) in enumerate(DESIGNS, 1):
            for flow in FLOWS:
                try:
                    problem = check(tools, top, verilog, init, flow, work, seed)
                except Exception as e:  # a harness failure is a failure too
                    problem = "%s: %s" % (type(e).__name__, e)
                print("%s %-12s %-9s %s" % ("ok  " if problem is None else "FAIL", top, flow, problem or ""),
                      flush=True)
                failed += problem is not None
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
