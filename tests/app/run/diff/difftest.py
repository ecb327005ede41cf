#!/usr/bin/env python3
"""Differential test: quillet-run against Icarus Verilog, cycle by cycle.

For each circuit (a selection of the shared benchmark circuits and small
generated ones) it draws random input vectors, runs them through
quillet-run and through a Verilog test bench made by blif2verilog.py
(iverilog, then vvp), both from the declared initial registers, and
compares the output values of every cycle. With all inputs given and the
registers initialised, every value of a well-formed circuit is known, so
the two must agree exactly.

The selection is chosen with --selection: "normal" (a few minutes) or
"reduced" (for the sanitizer build). QUILLET_DIFF_SELECTION in the
environment overrides it.

With --quillet-import, a Verilog design with buses (examples/counter8.v)
is also imported and run from a named vector file, its buses written in
every notation, and the bus values compared with Icarus running the
Verilog itself.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import blif2verilog  # noqa: E402
import gen_blif  # noqa: E402

# (circuit, cycles). b01, s1196 and s1238 have registers that are also
# outputs.
NORMAL = [
    ("b01", 300), ("s1196", 300), ("s1238", 300),
    ("s27", 300), ("s208", 300), ("s298", 300), ("s344", 300), ("s382", 300), ("s386", 300),
    ("s420", 300), ("s510", 300), ("s526", 300), ("s641", 300), ("s820", 300), ("s838", 300),
    ("s953", 300), ("s1423", 300), ("s1488", 300), ("s5378", 200), ("s9234", 200),
    ("s13207", 200), ("s15850", 200), ("s35932", 100), ("s38417", 100), ("s38584", 200),
    ("b17", 100),
    ("c17", 200), ("c432", 200), ("c880", 200), ("c6288", 100),
    ("apex4", 200), ("misex3", 200), ("cps", 200), ("seq", 200), ("e64", 200), ("ex1010", 200),
    ("adder", 200), ("bar", 200), ("max", 200), ("cavlc", 200), ("ctrl", 200), ("dec", 200),
    ("int2float", 200), ("priority", 200), ("router", 200), ("i2c", 200),
]
NORMAL_GENERATED = 40
# Also run through the interactive session, input by input.
SESSION_CIRCUITS = {"s1423.blif", "gen1.blif"}
REDUCED = [("s27", 100), ("s208", 100), ("s382", 100), ("s1423", 100), ("s5378", 50),
           ("c17", 50), ("c432", 50), ("misex3", 30), ("cavlc", 50), ("ctrl", 50), ("router", 50)]
REDUCED_GENERATED = 12
GENERATED_CYCLES = 60


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)


def signal_lists(quillet_run, circuit, work):
    r = run([quillet_run, circuit, "--list-signals", "--trace", os.path.join(work, "trace.log")])
    if r.returncode != 0:
        raise RuntimeError("--list-signals failed (%d): %s" % (r.returncode, r.stderr[-2000:]))
    inputs, outputs = [], []
    for line in r.stdout.splitlines():
        kind, name = line.split(" ", 1)
        if kind == "input":
            inputs.append(name)
        elif kind == "output":
            outputs.append(name)
    return inputs, outputs


def check_circuit(quillet_run, circuit, cycles, seed, work):
    inputs, outputs = signal_lists(quillet_run, circuit, work)
    with open(circuit) as f:
        blif = blif2verilog.parse_blif(f.read())
    if sorted(inputs) != sorted(blif.inputs) or sorted(outputs) != sorted(blif.outputs):
        return "--list-signals does not list the .inputs and .outputs of the file"

    rng = random.Random(seed)
    vectors = ["".join(rng.choice("01") for _ in inputs) for _ in range(cycles)]
    vector_file = os.path.join(work, "vectors.txt")
    memory_file = os.path.join(work, "vectors.mem")
    with open(vector_file, "w") as f:
        f.write("".join((v if inputs else "-") + "\n" for v in vectors))
    with open(memory_file, "w") as f:
        f.write("".join(v + "\n" for v in vectors) if inputs else "")

    bench = os.path.join(work, "bench.v")
    with open(bench, "w") as f:
        f.write(blif2verilog.to_testbench(blif, inputs, outputs, cycles, memory_file))
    compiled = os.path.join(work, "bench.vvp")
    r = run(["iverilog", "-o", compiled, bench])
    if r.returncode != 0:
        return "iverilog failed: " + r.stderr[-2000:]
    r = run(["vvp", "-n", compiled])
    if r.returncode != 0:
        return "vvp failed: " + r.stderr[-2000:]
    expected = [line.replace("z", "x")
                for line in r.stdout.splitlines() if not line.startswith("VCD")]
    if len(expected) != cycles:
        return "vvp printed %d lines for %d cycles" % (len(expected), cycles)

    r = run([quillet_run, circuit, "--vectors", vector_file, "--trace", os.path.join(work, "trace.log")])
    if r.returncode != 0:
        return "quillet-run failed (%d): %s" % (r.returncode, r.stderr[-2000:])
    got = [line.replace(" ", "") for line in r.stdout.splitlines()]
    if len(got) != cycles:
        return "quillet-run printed %d lines for %d cycles" % (len(got), cycles)
    problem = compare_cycles(expected, got, outputs, vectors, "quillet-run")
    if problem is None and os.path.basename(circuit) in SESSION_CIRCUITS:
        problem = check_session(quillet_run, circuit, inputs, vectors, expected, outputs, work)
    return problem


def compare_cycles(expected, got, outputs, vectors, who):
    if len(got) != len(expected):
        return "%s printed %d lines for %d cycles" % (who, len(got), len(expected))
    for k, (e, g) in enumerate(zip(expected, got)):
        if e != g:
            wrong = [outputs[i] for i in range(min(len(e), len(g))) if e[i] != g[i]][:5]
            return "cycle %d: iverilog %s, %s %s (outputs %s; inputs %s)" % (
                k, e[:80], who, g[:80], ", ".join(wrong), vectors[k][:80])
    return None


def check_session(quillet_run, circuit, inputs, vectors, expected, outputs, work):
    """The same cycles through quillet-run's interactive session: every
    input set by name, one step each; the outputs watched from the start
    bit by bit, read by their names (an output that an input names too is
    headed o:NAME)."""
    script = "".join(("set %s\n" % " ".join("%s=%s" % (n, v) for n, v in zip(inputs, vec)) if inputs else "")
                     + "step\n" for vec in vectors)
    r = subprocess.run([quillet_run, circuit, "--interactive", "--quiet", "--no-buses", "--show", ",".join(outputs),
                        "--trace", os.path.join(work, "trace.log")], input=script, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        return "the session failed (%d): %s" % (r.returncode, r.stderr[-2000:])
    got = []
    for line in r.stdout.splitlines():
        if line.startswith("error:"):
            return "the session answered " + line
        if line.startswith("reaction "):
            values = dict(w.rsplit("=", 1) for w in line.split(" # ")[0].split(" ")[2:])
            got.append("".join(values.get("o:" + n, values.get(n, "?")) for n in outputs))
    return compare_cycles(expected, got, outputs, vectors, "the session")


BUS_DESIGN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "examples", "counter8.v")


def bus_notation(value, rng):
    """An 8-bit value in one of the notations of named vector files."""
    return rng.choice(["0x%02x" % value, "0x%x" % value, "0b{:08b}".format(value), "%d" % value])


def check_buses(quillet_run, quillet_import, cycles, seed, work):
    """counter8.v through quillet-import and named vectors, against Icarus
    on the Verilog: the output bus count before each clock edge and the
    register bus after it, printed in hex and given as expected values, in
    a batch run and in a session's "run FILE"."""
    blif = os.path.join(work, "counter8.blif")
    r = run([quillet_import, BUS_DESIGN, "-o", blif])
    if r.returncode != 0:
        return "quillet-import failed (%d): %s" % (r.returncode, r.stderr[-2000:])

    rng = random.Random(seed)
    stimulus = []  # (rst, load, en, value)
    for _ in range(cycles):
        value = rng.choice([rng.randrange(256), rng.randrange(0xfa, 0x100)])
        stimulus.append((int(rng.random() < 0.05), int(rng.random() < 0.2), int(rng.random() < 0.9), value))

    bench = ["`timescale 1ns/1ns", "module tb;", "  reg clk = 1'b0, rst, load, en;", "  reg [7:0] value;",
             "  wire [7:0] count;", "  wire wrap;",
             "  counter8 dut(.clk(clk), .rst(rst), .load(load), .en(en), .value(value), .count(count), "
             ".wrap(wrap));", "  initial begin"]
    for rst, load, en, value in stimulus:
        bench.append("    rst = %d; load = %d; en = %d; value = 8'd%d;" % (rst, load, en, value))
        bench.append('    #1 $write("%h %b ", count, wrap); clk = 1; #1 clk = 0; $display("%h", count);')
    bench += ["    $finish;", "  end", "endmodule"]
    bench_file = os.path.join(work, "bench8.v")
    with open(bench_file, "w") as f:
        f.write("\n".join(bench) + "\n")
    compiled = os.path.join(work, "bench8.vvp")
    r = run(["iverilog", "-o", compiled, bench_file, BUS_DESIGN])
    if r.returncode != 0:
        return "iverilog failed: " + r.stderr[-2000:]
    r = run(["vvp", "-n", compiled])
    if r.returncode != 0:
        return "vvp failed: " + r.stderr[-2000:]
    icarus = [line.split() for line in r.stdout.splitlines() if not line.startswith("VCD")]
    if len(icarus) != cycles:
        return "vvp printed %d lines for %d cycles" % (len(icarus), cycles)

    # The register is the output's bits too: r:count[7:0] is its value
    # after the edge, o:count[7:0] the output before it.
    vectors = os.path.join(work, "counter8.vectors")
    with open(vectors, "w") as f:
        f.write("@ value en load rst\n")
        for (rst, load, en, value), (count, wrap, after) in zip(stimulus, icarus):
            f.write("%s %d %d %d | %s %s %s\n" % (bus_notation(value, rng), en, load, rst,
                                                  bus_notation(int(after, 16), rng),
                                                  bus_notation(int(count, 16), rng), wrap))
    r = run([quillet_run, blif, "--vectors", vectors, "--show", "count,wrap", "--radix", "hex", "--header",
             "--quiet", "--trace", os.path.join(work, "trace.log")])
    if r.returncode != 0:
        return "quillet-run on named vectors failed (%d): %s" % (r.returncode, r.stderr[-2000:])
    lines = r.stdout.splitlines()
    if lines[:1] != ["# r:count[7:0] o:count[7:0] wrap"]:
        return "unexpected columns: %s" % lines[:1]
    got = [line.split() for line in lines[1:]]
    want = [[after, count, wrap] for count, wrap, after in icarus]
    for k, (g, w) in enumerate(zip(got, want)):
        if g != w:
            return "cycle %d: iverilog %s, quillet-run %s (inputs %s)" % (k, w, g, stimulus[k])
    if len(got) != cycles:
        return "quillet-run printed %d lines for %d cycles" % (len(got), cycles)

    # The same file through the session's "run FILE".
    r = subprocess.run([quillet_run, blif, "--interactive", "--quiet", "--show", "count,wrap", "--trace",
                        os.path.join(work, "trace.log")], input="run %s\n" % vectors, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        return "the session's run failed (%d): %s %s" % (r.returncode, r.stdout[-2000:], r.stderr[-2000:])
    got = [[w.split("=", 1)[1] for w in line.split(" ")[2:]]
           for line in r.stdout.splitlines() if line.startswith("reaction ")]
    if got != want:
        return "the session's run differs from iverilog"
    summary = "run %s: %d reactions; %d reactions checked, 0 differed" % (vectors, cycles, cycles)
    if summary not in r.stdout.splitlines():
        return "the session's run ended otherwise: " + r.stdout[-500:]
    return None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--quillet-run", required=True)
    p.add_argument("--bench", required=True, help="folder of the shared benchmark circuits")
    p.add_argument("--selection", default="normal", choices=["normal", "reduced"])
    p.add_argument("--only", help="comma-separated circuit names (gen:N for a generated one)")
    p.add_argument("--quillet-import", help="also checks a Verilog design with buses through it")
    args = p.parse_args()
    selection = os.environ.get("QUILLET_DIFF_SELECTION", args.selection)

    for tool in ("iverilog", "vvp"):
        if run(["which", tool]).returncode != 0:
            print("%s is missing (Debian package iverilog; scripts/install-deps.sh installs it)" % tool)
            return 1

    if selection == "reduced":
        bench, generated = REDUCED, REDUCED_GENERATED
    else:
        bench, generated = NORMAL, NORMAL_GENERATED
    if not os.path.isdir(args.bench):
        print("benchmark circuits not found in %s: generated circuits only" % args.bench, flush=True)
        bench = []
    cases = [(name, cycles) for name, cycles in bench]
    cases += [("gen:%d" % s, GENERATED_CYCLES) for s in range(1, generated + 1)]
    if args.only:
        wanted = args.only.split(",")
        cases = [(n, 100 if n.startswith("gen:") else 200) for n in wanted]

    passed = failed = 0
    with tempfile.TemporaryDirectory(prefix="quillet-diff-") as work:
        if args.quillet_import and not args.only:
            start = time.monotonic()
            try:
                problem = check_buses(args.quillet_run, args.quillet_import, 300, 8, work)
            except Exception as e:  # a harness failure is a test failure too
                problem = "%s: %s" % (type(e).__name__, e)
            if problem is None:
                passed += 1
                print("ok   %-10s %4d cycles  %6.2fs" % ("counter8", 300, time.monotonic() - start), flush=True)
            else:
                failed += 1
                print("FAIL %-10s %s" % ("counter8", problem), flush=True)
        for name, cycles in cases:
            start = time.monotonic()
            if name.startswith("gen:"):
                seed = int(name[4:])
                circuit = os.path.join(work, "gen%d.blif" % seed)
                with open(circuit, "w") as f:
                    f.write(gen_blif.generate(seed))
            else:
                seed = sum(ord(c) for c in name)
                circuit = os.path.join(args.bench, name + ".blif")
            try:
                problem = check_circuit(args.quillet_run, circuit, cycles, seed, work)
            except Exception as e:  # a harness failure is a test failure too
                problem = "%s: %s" % (type(e).__name__, e)
            took = time.monotonic() - start
            if problem is None:
                passed += 1
                print("ok   %-10s %4d cycles  %6.2fs" % (name, cycles, took), flush=True)
            else:
                failed += 1
                print("FAIL %-10s %s" % (name, problem), flush=True)
                if name.startswith("gen:"):
                    print(gen_blif.generate(int(name[4:])), flush=True)
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
