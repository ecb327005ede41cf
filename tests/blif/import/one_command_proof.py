#!/usr/bin/env python3
"""quillet-import's one command, Verilog in, proven against Icarus Verilog.

A design of two files (a parameterised submodule with an asynchronous
reset, instantiated twice; a register with an initial value; a macro) is
imported with --param and --define in one command, run by quillet-run on
random vectors, and compared cycle by cycle with Icarus simulating the
Verilog with the same parameter and macro. Then the command's edges: its
refusals, its files, its temporary folder, file names that look like
options or yosys commands, the top module found without --top, a stop
while yosys runs.

Skipped (status 77) with a message where yosys is absent.
"""
import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from verilog_proof import CYCLES, run, signal_lists, testbench  # noqa: E402

STAGE = """
module stage #(parameter W = 4) (input clk, input arst, input en, input [W-1:0] d, output reg [W-1:0] q);
  always @(posedge clk or posedge arst)
    if (arst) q <= {W{1'b0}};
    else if (en) q <= q + d;
endmodule
"""

PIPE = """
module pipe #(parameter W = 4) (input clk, input arst, input en, input [W-1:0] d,
                                output [W-1:0] acc, output [W-1:0] twice, output flag, output [2:0] cnt);
  wire [W-1:0] a1;
  stage #(.W(W)) s1(.clk(clk), .arst(arst), .en(en), .d(d), .q(a1));
  stage #(.W(W)) s2(.clk(clk), .arst(arst), .en(1'b1), .d(a1), .q(twice));
  reg [2:0] c = 3'd5;
  always @(posedge clk) c <= c + 3'd1;
  assign acc = a1;
  assign cnt = c;
`ifdef INVERT
  assign flag = ~^a1;
`else
  assign flag = ^a1;
`endif
endmodule
"""

TWO_CLOCKS = """
module two(input clka, input clkb, input d, output reg p, output reg q);
  always @(posedge clka) p <= d;
  always @(posedge clkb) q <= d;
endmodule
"""


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def read_map(path):
    """(renamed, buses) of a name map."""
    renamed, buses = {}, {}
    with open(path) as f:
        for line in f.read().splitlines():
            words = line.split(" ")
            if words[0] == ".bus":
                # Of the signals that carry a bit, the one named after it.
                buses[words[1]] = [bit.split(",")[0] for bit in words[2:]]
            elif not line.startswith(("#", ".made ", ".alias ")):
                renamed[words[0]] = words[1]
    return renamed, buses


def against_icarus(tools, work):
    """The two-file design through the one command, cycle by cycle."""
    stage, pipe = os.path.join(work, "stage.v"), os.path.join(work, "pipe.v")
    write(stage, STAGE)
    write(pipe, PIPE)
    out = os.path.join(work, "pipe.blif")
    r = run([tools.quillet_import, pipe, stage, "--top", "pipe", "--param", "W=5", "--define", "INVERT",
             "-o", out])
    if r.returncode != 0:
        return "quillet-import failed: " + r.stderr[-2000:]
    if not re.search(r"2 registers with an asynchronous reset or set made synchronous.*: s1\.q, s2\.q", r.stderr):
        return "no warning naming the registers made synchronous: " + r.stderr
    # Registers that async2sync changed are named by the Verilog wire they
    # feed, not by a name yosys made up.
    unset = re.search(r"registers have no initial value.*: (.*)", r.stderr)
    if not unset or "$" in unset.group(1) or not re.search(r"\bs1\.q\[0\]", unset.group(1)):
        return "the registers with no initial value are not named by their Verilog wires: " + r.stderr
    renamed, buses = read_map(os.path.join(work, "pipe.map"))
    if buses.get("acc[4:0]") != ["acc_4_", "acc_3_", "acc_2_", "acc_1_", "acc_0_"]:
        return "the parameter W=5 did not reach yosys, or the map has no bus acc[4:0]: %s" % buses
    # A vector declared [0:2] starts from its lowest index, its high bit.
    up = os.path.join(work, "up.v")
    write(up, "module up(input [0:2] a, output [0:2] y);\n  assign y = ~a;\nendmodule\n")
    r = run([tools.quillet_import, up, "-o", os.path.join(work, "up.blif")])
    up_buses = read_map(os.path.join(work, "up.map"))[1] if r.returncode == 0 else r.stderr
    if up_buses != {"a[0:2]": ["a_0_", "a_1_", "a_2_"], "y[0:2]": ["y_0_", "y_1_", "y_2_"]}:
        return "the buses of a design declared [0:2] do not start from index 0: %s" % up_buses
    inputs, outputs = signal_lists(tools.quillet_run, out)
    if "clk" in inputs:
        return "the clock is still an input"
    rng = random.Random(7)
    # A reset in the first reaction and in one reaction of eight after it,
    # so that the stages count in between.
    vectors = ["".join(("1" if k == 0 or rng.random() < 0.125 else "0") if n == "arst" else rng.choice("01")
                       for n in inputs) for k in range(CYCLES)]
    vector_file, memory_file = os.path.join(work, "vectors.txt"), os.path.join(work, "vectors.mem")
    write(vector_file, "".join(v + "\n" for v in vectors))
    write(memory_file, "".join(v + "\n" for v in vectors))
    both = os.path.join(work, "both.v")
    write(both, '`include "%s"\n`include "%s"\n' % (stage, pipe))
    bench = testbench("pipe", both, inputs, outputs, renamed, memory_file)
    bench = bench.replace("endmodule\n", "  defparam dut.W = 5;\nendmodule\n")
    write(os.path.join(work, "tb.v"), bench)
    compiled = os.path.join(work, "tb.vvp")
    r = run(["iverilog", "-DINVERT", "-o", compiled, os.path.join(work, "tb.v")])
    if r.returncode != 0:
        return "iverilog failed: " + r.stderr[-2000:]
    r = run(["vvp", "-n", compiled])
    expected = [line for line in r.stdout.splitlines() if re.fullmatch(r"[01xz]+", line)]
    r = run([tools.quillet_run, out, "--vectors", vector_file, "--trace", "/dev/null"])
    if r.returncode != 0:
        return "quillet-run failed: " + r.stderr[-2000:]
    got = [line.replace(" ", "") for line in r.stdout.splitlines()]
    if len(expected) != CYCLES or len(got) != CYCLES:
        return "%d lines from vvp, %d from quillet-run" % (len(expected), len(got))
    for k, (e, g) in enumerate(zip(expected, got)):
        if e != g:
            return "cycle %d: iverilog %s, quillet-run %s (outputs %s)" % (k, e, g, " ".join(outputs))
    return None


# (what, files {name: text}, extra arguments, environment change, status,
#  a pattern of standard error, files that must exist after, files that must not)
EDGES = [
    ("yosys missing", {"a.v": STAGE}, [], {"PATH": "/nonexistent"}, 1,
     r"yosys is not installed or not on the PATH", [], ["out.blif"]),
    ("yosys's own error keeps its file and line", {"bad.v": "module bad(input a, output y);\n  assign y = a &;\n"
                                                   "endmodule\n"}, [], {}, 1,
     r"bad\.v:2: ERROR: syntax error", [], ["out.blif", "out.map"]),
    ("a define that would end yosys's command", {"a.v": STAGE}, ["--define", "X=1;shell"], {}, 1,
     r"--define X=1;shell: the value may hold no blank", [], ["out.blif"]),
    ("a parameter that is no name", {"a.v": STAGE}, ["--param", "W W=3"], {}, 1,
     r"--param W W=3: a parameter name is expected", [], ["out.blif"]),
    ("two clocks are refused, naming them", {"two.v": TWO_CLOCKS}, [], {}, 1,
     r"register \S+ is clocked by clk[ab], register \S+ by clk[ab]", [], ["out.blif"]),
    ("a file name that holds yosys commands", {'x"; write_verilog pwned.v; "x.v': STAGE}, ["--keep-netlist", "kept.blif"], {}, 0,
     r"warning", ["kept.blif"], ["pwned.v"]),
    ("the netlist is kept, the map goes beside the circuit", {"a.v": STAGE}, ["--keep-netlist", "kept.blif"], {}, 0,
     r"", ["kept.blif", "out.blif", "out.map"], []),
    ("--no-map writes no map", {"a.v": STAGE}, ["--no-map"], {}, 0, r"", ["out.blif"], ["out.map"]),
    ("--param with --yosys-script is refused", {"a.v": STAGE}, ["--yosys-script", "s.ys", "--param", "W=2"], {}, 1,
     r"with --yosys-script, set them in yours", [], []),
]


def edges(tools, work):
    failures = []
    for what, files, extra, env_change, status, pattern, present, absent in EDGES:
        case = tempfile.mkdtemp(dir=work)
        scratch = tempfile.mkdtemp(dir=work)  # yosys's temporary folder goes here, and must go
        for name, text in files.items():
            write(os.path.join(case, name), text)
        env = dict(os.environ, TMPDIR=scratch, **env_change)
        cmd = [tools.quillet_import] + sorted(files) + extra + ["-o", "out.blif"]
        r = subprocess.run(cmd, cwd=case, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        problem = None
        if r.returncode != status:
            problem = "status %d, not %d: %s" % (r.returncode, status, r.stderr[-1500:])
        elif not re.search(pattern, r.stderr):
            problem = "standard error does not say /%s/: %s" % (pattern, r.stderr[-1500:])
        elif [f for f in present if not os.path.exists(os.path.join(case, f))]:
            problem = "missing: %s (%s)" % (present, os.listdir(case))
        elif [f for f in absent if os.path.exists(os.path.join(case, f))]:
            problem = "should not exist: %s (%s)" % (absent, os.listdir(case))
        elif os.listdir(scratch):
            problem = "the temporary folder is left: %s" % os.listdir(scratch)
        print("%s %s %s" % ("ok  " if problem is None else "FAIL", what, problem or ""), flush=True)
        if problem:
            failures.append(what)
    return failures


LONE = """
module lone(input clk, input d, output reg q);
  always @(posedge clk) q <= d;
endmodule
"""

# (what, files in the order given, status, the model written, a pattern of
#  standard error): the top module without --top.
TOPS = [
    ("the submodule's file first", [("stage.v", STAGE), ("pipe.v", PIPE)], 0, "pipe", r"^(?![\s\S]*top module)"),
    ("a second module outside the hierarchy is named", [("stage.v", STAGE), ("lone.v", LONE), ("pipe.v", PIPE)],
     0, "pipe", r"top module pipe, the one with the most instances below it of 2 modules that no other "
                r"instantiates; the others: lone \(--top NAME chooses another\)"),
    ("two equal candidates are refused", [("lone.v", LONE), ("stage.v", STAGE)], 1, None,
     r"2 modules that no other instantiates, none with more instances below it than all others: "
     r"(lone, stage|stage, lone); --top NAME chooses the top module"),
    ("a module marked top", [("stage.v", "(* top *)" + STAGE), ("pipe.v", PIPE)], 0, "stage", r""),
]


def tops(tools, work):
    failures = []
    for what, files, status, model, pattern in TOPS:
        case = tempfile.mkdtemp(dir=work)
        for name, text in files:
            write(os.path.join(case, name), text)
        r = subprocess.run([tools.quillet_import] + [n for n, _ in files] + ["-o", "out.blif"], cwd=case,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        problem = None
        written = os.path.join(case, "out.blif")
        if r.returncode != status:
            problem = "status %d, not %d: %s" % (r.returncode, status, r.stderr[-1500:])
        elif not re.search(pattern, r.stderr):
            problem = "standard error does not say /%s/: %s" % (pattern, r.stderr[-1500:])
        elif model and ".model %s\n" % model not in open(written).read():
            problem = "not the model %s: %s" % (model, open(written).read()[:200])
        print("%s top: %s %s" % ("ok  " if problem is None else "FAIL", what, problem or ""), flush=True)
        if problem:
            failures.append(what)
    return failures


# A yosys that takes its time, through a child of its own, and notes both;
# it leaves a folder of its own in TMPDIR, as yosys does for ABC.
SLOW_YOSYS = """#!/bin/sh
mkdir "$TMPDIR/yosys-abc-test" && echo x > "$TMPDIR/yosys-abc-test/input.blif"
sleep 60 &
echo $$ $! > "$QUILLET_TEST_PIDS"
wait
"""


def gone(pid):
    """Whether a process has ended (a zombie nobody reaps has ended too)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def stopped_while_yosys_runs(tools, work):
    """A stop while yosys runs ends yosys and what it started, removes the
    temporary folder, and ends quillet-import by that signal."""
    failures = []
    # Every signal whose default action ends the program, not only the usual stops.
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2,
                signal.SIGALRM, signal.SIGPIPE, signal.SIGVTALRM, signal.SIGPROF, signal.SIGRTMIN):
        case, scratch, bin_dir = (tempfile.mkdtemp(dir=work) for _ in range(3))
        fake = os.path.join(bin_dir, "yosys")
        write(fake, SLOW_YOSYS)
        os.chmod(fake, 0o755)
        pids = os.path.join(case, "pids")
        write(os.path.join(case, "a.v"), STAGE)
        env = dict(os.environ, TMPDIR=scratch, PATH=bin_dir + os.pathsep + os.environ["PATH"],
                   QUILLET_TEST_PIDS=pids)
        p = subprocess.Popen([tools.quillet_import, "a.v", "-o", "out.blif"], cwd=case, env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 10
        while time.time() < deadline and not (os.path.exists(pids) and open(pids).read().endswith("\n")):
            time.sleep(0.02)
        started = [int(w) for w in open(pids).read().split()] if os.path.exists(pids) else []
        p.send_signal(sig)
        try:
            status = p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
            status = "none (still running)"
        time.sleep(0.1)
        problem = None
        if len(started) != 2:
            problem = "the slow yosys did not start"
        elif status != -sig:
            problem = "status %s, not the signal" % status
        elif [pid for pid in started if not gone(pid)]:
            problem = "still running: %s" % [pid for pid in started if not gone(pid)]
            for pid in started:
                os.kill(pid, signal.SIGKILL)
        elif os.listdir(scratch):
            problem = "the temporary folder is left: %s" % os.listdir(scratch)
        print("%s %s while yosys runs %s" % ("ok  " if problem is None else "FAIL", sig.name, problem or ""),
              flush=True)
        if problem:
            failures.append(sig.name)
    return failures


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--quillet-import", required=True)
    p.add_argument("--quillet-run", required=True)
    tools = p.parse_args()
    if shutil.which("yosys") is None:
        print("skipped: yosys is missing (Debian package yosys; scripts/install-deps.sh installs it)")
        return 77
    for tool in ("iverilog", "vvp"):
        if shutil.which(tool) is None:
            print("%s is missing (Debian package iverilog; scripts/install-deps.sh installs it)" % tool)
            return 1
    with tempfile.TemporaryDirectory(prefix="quillet-import-") as work:
        try:
            problem = against_icarus(tools, work)
        except Exception as e:  # a harness failure is a failure too
            problem = "%s: %s" % (type(e).__name__, e)
        print("%s two files, async reset, initial value, parameter, define %s" % (
            "ok  " if problem is None else "FAIL", problem or ""), flush=True)
        failures = edges(tools, work) + tops(tools, work) + stopped_while_yosys_runs(tools, work)
    return 1 if problem or failures else 0


if __name__ == "__main__":
    sys.exit(main())
