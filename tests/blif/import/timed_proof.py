#!/usr/bin/env python3
"""quillet-import --timed proven against Icarus Verilog, step by step.

Each design of our own below has what a reaction of one clock edge cannot
carry: two clocks of unrelated periods crossing through a synchroniser and
a dual-clock FIFO with Gray-coded pointers, an asynchronous reset asserted
and released in the middle of a clock period, a falling-edge register
beside a rising-edge one, a level-sensitive latch. Each is imported with
--timed, where a reaction is one step of time and every clock an input,
and run by quillet-run; Icarus simulates the Verilog with a testbench that
applies the same values at the same steps: at step k the clocks change at
10k ns, the other inputs one nanosecond later (so a register sees the data
of the step before, as after any real clock edge), and the outputs are
sampled at 10k+2 ns. Every output bit of every step where Icarus is 0 or
1 must agree.

The clocks are driven three ways: periods 2:3 and 1:7 written in the vector
lines, a random toggle per step, and quillet-run's own clock generator
(--clock and the default for every clock of the map) against the same
waveform written out.

Skipped (status 77) with a message where yosys is absent.
"""
import os
import random
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from verilog_proof import proof_tools, run, signal_lists  # noqa: E402

STEPS = 400

DESIGNS = {
    # Two clocks: a two-flop synchroniser and a dual-clock FIFO.
    "cdc": """
module cdc(input wclk, input rclk, input wrst, input rrst, input we, input re, input [3:0] wd,
           input flag, output [3:0] rd, output full, output empty, output sync);
  reg [3:0] mem [0:3];
  reg [2:0] wbin = 0, rbin = 0, wgray = 0, rgray = 0;
  reg [2:0] rq1 = 0, rq2 = 0, wq1 = 0, wq2 = 0;
  reg f1 = 0, f2 = 0;
  integer i;
  initial for (i = 0; i < 4; i = i + 1) mem[i] = 0;
  wire [2:0] wbin_n = wbin + {2'b0, we & ~full};
  wire [2:0] rbin_n = rbin + {2'b0, re & ~empty};
  always @(posedge wclk) begin
    if (we & ~full) mem[wbin[1:0]] <= wd;
    if (wrst) begin wbin <= 0; wgray <= 0; end
    else begin wbin <= wbin_n; wgray <= (wbin_n >> 1) ^ wbin_n; end
    rq1 <= rgray; rq2 <= rq1;
  end
  always @(posedge rclk) begin
    if (rrst) begin rbin <= 0; rgray <= 0; end
    else begin rbin <= rbin_n; rgray <= (rbin_n >> 1) ^ rbin_n; end
    wq1 <= wgray; wq2 <= wq1;
    f1 <= flag; f2 <= f1;
  end
  assign rd = mem[rbin[1:0]];
  assign empty = rgray == wq2;
  assign full = wgray == {~rq2[2:1], rq2[0]};
  assign sync = f2;
endmodule
""",
    # An asynchronous reset, acting at once, beside a synchronous count.
    "areset": """
module areset(input clk, input rst_n, input en, output reg [3:0] count, output reg seen);
  always @(posedge clk or negedge rst_n)
    if (!rst_n) count <= 4'd9;
    else if (en) count <= count + 4'd1;
  always @(posedge clk or posedge en)
    if (en) seen <= 1'b1;
    else seen <= 1'b0;
endmodule
""",
    # Both edges of one clock.
    "edges": """
module edges(input clk, input d, output reg rise = 0, output reg fall = 0, output reg [1:0] both = 0);
  always @(posedge clk) rise <= d;
  always @(negedge clk) fall <= rise;
  always @(posedge clk) both <= {both[0], fall};
endmodule
""",
    # A level-sensitive latch, read by a register in a submodule: the
    # clock reaches it through a port.
    "latch": """
module stage(input c, input [1:0] d, output reg [1:0] q = 0);
  always @(posedge c) q <= d;
endmodule
module latch(input clk, input g, input [1:0] d, output reg [1:0] l, output [1:0] q);
  always @* if (g) l = d;
  stage s(.c(clk), .d(l), .q(q));
endmodule
""",
}

# Per design: (input, (period, phase)) written out by the harness, the
# clocks of each waveform.
# Step 0 holds every input at 0: to Icarus, a port going from x to 0 at
# time 0 is a falling edge, which our designs let change nothing, while a
# reaction sees no edge in its first step (its registers of the clocks'
# values start on the side of no edge).
WAVES = {
    "cdc": [("2:3", {"wclk": (4, 0), "rclk": (6, 5)}), ("1:7", {"wclk": (2, 0), "rclk": (14, 10)}),
            ("random", {"wclk": None, "rclk": None})],
    "areset": [("period 4", {"clk": (4, 3)}), ("random", {"clk": None})],
    "edges": [("period 2", {"clk": (2, 0)}), ("period 6", {"clk": (6, 4)}), ("random", {"clk": None})],
    "latch": [("period 4", {"clk": (4, 0)}), ("random", {"clk": None})],
}


def clock_value(period, phase, step):
    """Low for the first half of each period (rounded up), high after; the
    whole waveform delayed by phase steps. As quillet-run's --clock."""
    return 1 if (step - phase) % period >= (period + 1) // 2 else 0


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def port_of(name, renamed):
    old = renamed.get(name, name)
    m = re.fullmatch(r"(\w+)\[(\d+)\]", old)
    return (m.group(1), int(m.group(2))) if m else (old, -1)


def testbench(top, verilog_file, inputs, outputs, renamed, clocks, memory_file, first_line):
    ports = {}
    for name in inputs + outputs:
        port, bit = port_of(name, renamed)
        ports[port] = max(ports.get(port, -1), bit)
    input_ports = {port_of(n, renamed)[0] for n in inputs}
    bit = lambda n: "%s[%d]" % port_of(n, renamed) if port_of(n, renamed)[1] >= 0 else port_of(n, renamed)[0]
    lines = ["`timescale 1ns/1ns", '`include "%s"' % verilog_file, "module tb;", "  integer k;",
             "  reg [%d:0] vectors [0:%d];" % (len(inputs) - 1, STEPS - 1)]
    # The inputs start at the values of step 0, so that time 0 holds no
    # edge: a clock going from x to 1 is a rising edge to Icarus.
    first = {}
    for i, n in enumerate(inputs):
        port, b = port_of(n, renamed)
        first[port] = first.get(port, 0) | (int(first_line[i]) << max(b, 0))
    for port, top_bit in sorted(ports.items()):
        width = "[%d:0] " % top_bit if top_bit >= 0 else ""
        start = " = %d" % first[port] if port in input_ports else ""
        lines.append("  %s %s%s%s;" % ("reg" if port in input_ports else "wire", width, port, start))
    lines.append("  %s dut(%s);" % (top, ", ".join(".%s(%s)" % (p, p) for p in sorted(ports))))
    lines.append("  initial begin")
    lines.append('    $readmemb("%s", vectors);' % memory_file)
    lines.append("    for (k = 0; k < %d; k = k + 1) begin" % STEPS)
    for i, n in enumerate(inputs):
        if n in clocks:
            lines.append("      %s = vectors[k][%d];" % (bit(n), len(inputs) - 1 - i))
    lines.append("      #1;")
    for i, n in enumerate(inputs):
        if n not in clocks:
            lines.append("      %s = vectors[k][%d];" % (bit(n), len(inputs) - 1 - i))
    lines.append('      #1 $display("%%b", {%s});' % ", ".join(bit(n) for n in outputs))
    lines.append("      #8;")
    lines.append("    end")
    lines.append("    $finish;")
    lines.append("  end")
    lines.append("endmodule")
    return "\n".join(lines) + "\n"


def read_map(path):
    renamed, clocks = {}, []
    with open(path) as f:
        for line in f.read().splitlines():
            words = line.split(" ")
            if words[0] == ".clock":
                clocks.append(words[1])
            elif not line.startswith(("#", ".")):
                renamed[words[0]] = words[1]
    return renamed, clocks


def compare(expected, got, outputs, vectors):
    if len(expected) != STEPS or len(got) != STEPS:
        return "%d lines from vvp, %d from quillet-run" % (len(expected), len(got))
    compared = 0
    for k, (e, g) in enumerate(zip(expected, got)):
        for i, (a, b) in enumerate(zip(e, g)):
            if a in "01":
                compared += 1
                if a != b:
                    return "step %d, %s: iverilog %s, quillet-run %s (line %s against %s, inputs %s)" % (
                        k, outputs[i], a, b, e, g, vectors[k])
    if compared < STEPS * len(outputs) // 2:
        return "only %d bits defined in Icarus" % compared
    return None


def check(tools, top, work, seed):
    case = os.path.join(work, top)
    os.mkdir(case)
    verilog_file = os.path.join(case, top + ".v")
    write(verilog_file, DESIGNS[top])
    circuit = os.path.join(case, top + ".blif")
    r = run([tools.quillet_import, verilog_file, "--timed", "-o", circuit])
    if r.returncode != 0:
        return ["quillet-import --timed failed: " + r.stderr[-2000:]]
    plain = run([tools.quillet_import, verilog_file, "-o", os.path.join(case, "plain.blif")])
    if plain.returncode != 0 and "--timed takes the design as it is" not in plain.stderr:
        return ["the one-clock import's refusal does not point to --timed: " + plain.stderr[-1000:]]
    renamed, clocks = read_map(os.path.join(case, top + ".map"))
    inputs, outputs = signal_lists(tools.quillet_run, circuit)
    expected_clocks = sorted({c for _, wave in WAVES[top] for c in wave})
    if sorted(clocks) != expected_clocks:
        return ["the map's clocks are %s, not %s" % (clocks, expected_clocks)]
    problems = []
    # The waveform: one time step a reaction, the clocks as the inputs they
    # are, no clock wire of ours.
    vcd = os.path.join(case, "w.vcd")
    r = run([tools.quillet_run, circuit, "--random", "6", "--vcd", vcd, "--quiet"])
    wires = re.findall(r"\$var wire 1 \S+ (\S+) \$end", open(vcd).read()) if r.returncode in (0, 4) else []
    times = re.findall(r"^#(\d+)$", open(vcd).read(), re.M) if wires else []
    if not set(clocks) <= set(wires) or "clk" in set(wires) - set(inputs) or \
            times != [str(10 * k) for k in range(1, 8)]:
        problems.append("the waveform of a timed run: wires %s, times %s, %s" % (wires[:8], times, r.stderr[-500:]))
    rng = random.Random(seed)
    for what, wave in WAVES[top]:
        vectors = []
        held = {c: 0 for c in wave}
        for k in range(STEPS):
            line = ""
            for n in inputs:
                if k == 0:
                    line += "0"
                elif n in wave:
                    if wave[n] is None:
                        held[n] ^= rng.random() < 0.5
                        line += str(held[n])
                    else:
                        line += str(clock_value(wave[n][0], wave[n][1], k))
                elif n in ("wrst", "rrst"):
                    line += "1" if k < 6 or rng.random() < 0.02 else "0"
                elif n == "rst_n":
                    line += "0" if rng.random() < 0.08 else "1"
                else:
                    line += rng.choice("01")
            vectors.append(line)
        vector_file, memory_file = os.path.join(case, "v.txt"), os.path.join(case, "v.mem")
        write(vector_file, "".join(v + "\n" for v in vectors))
        write(memory_file, "".join(v + "\n" for v in vectors))
        write(os.path.join(case, "tb.v"), testbench(top, verilog_file, inputs, outputs, renamed, wave, memory_file,
                                                                vectors[0]))
        compiled = os.path.join(case, "tb.vvp")
        r = run(["iverilog", "-o", compiled, os.path.join(case, "tb.v")])
        if r.returncode != 0:
            problems.append("%s: iverilog failed: %s" % (what, r.stderr[-2000:]))
            continue
        r = run(["vvp", "-n", compiled])
        expected = [line for line in r.stdout.splitlines() if re.fullmatch(r"[01xz]+", line)]
        r = run([tools.quillet_run, circuit, "--vectors", vector_file, "--trace", "/dev/null"])
        if r.returncode not in (0, 4):
            problems.append("%s: quillet-run failed: %s" % (what, r.stderr[-2000:]))
            continue
        got = [line.replace(" ", "") for line in r.stdout.splitlines()]
        problem = compare(expected, got, outputs, vectors)
        if problem:
            problems.append("%s: %s" % (what, problem))
            continue
        # The generator drives the same periodic waveform when the vectors
        # leave the clocks out (a named file without their columns).
        if all(p is not None for p in wave.values()):
            others = [n for n in inputs if n not in wave]
            named = os.path.join(case, "named.txt")
            write(named, "@ " + " ".join(others) + "\n" +
                  "".join(" ".join(v[inputs.index(n)] for n in others) + "\n" for v in vectors))
            clock_args = []
            for c, (period, phase) in sorted(wave.items()):
                if (period, phase) != (2, 0):
                    clock_args += ["--clock", "%s=%d:%d" % (c, period, phase)]
            r = run([tools.quillet_run, circuit, "--vectors", named, "--trace", "/dev/null"] + clock_args)
            generated = [line.replace(" ", "") for line in r.stdout.splitlines()]
            if r.returncode not in (0, 4) or generated != got:
                problems.append("%s: the clock generator (%s) differs from the clocks written out: %s" % (
                    what, " ".join(clock_args) or "default", r.stderr[-1000:]))
    return problems


def main():
    tools, status = proof_tools()
    if status is not None:
        return status
    failed = 0
    with tempfile.TemporaryDirectory(prefix="quillet-timed-") as work:
        for seed, top in enumerate(DESIGNS, 1):
            try:
                problems = check(tools, top, work, seed)
            except Exception as e:  # a harness failure is a failure too
                problems = ["%s: %s" % (type(e).__name__, e)]
            print("%s %-8s %s" % ("ok  " if not problems else "FAIL", top, "; ".join(problems)), flush=True)
            failed += bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
