#!/usr/bin/env python3
"""quillet-import's yosys front through the real program, in a temporary
folder: the file named and only it is read, whatever its name; a yosys
failure in any pass ends the import; only regular files are read, under a
memory bound; string parameters; errors placed in the Verilog; a terminal
with tostop, with the progress line and the stages' times, and nothing of
that off a terminal; what the asynchronous-reset warning says, against a run.

Skipped (status 77) with a message where yosys is absent.
"""
import argparse
import fcntl
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import termios
import time

ONE = "module one(input a, output y);\n  assign y = ~a;\nendmodule\n"
WRONG = "module wrong(input a, output y);\n  assign y = a;\nendmodule\n"
WARN = "module w(input clk, input [1:0] a, output reg [1:0] q);\n  wire u;\n" \
       "  always @(posedge clk) q <= a + u;\nendmodule\n"
BAD = "module bad(input a, output y);\n  assign y = a &;\nendmodule\n"
# A string parameter: its first character comes out on y.
STRING = 'module str #(parameter S = "a") (output [7:0] y);\n  assign y = S[7:0];\nendmodule\n'
LATCH = "module lt(input en, input [1:0] d, output reg [1:0] q);\n  always @*\n    if (en) q = d;\nendmodule\n"
TOP = "module top(input clk, input d, output q);\n  sub s(.clk(clk), .d(d), .q(q));\nendmodule\n"
SUB = "module sub(input clk, input d, output reg q);\n  always @(posedge clk) begin q <= d; $fflush(); end\nendmodule\n"
SPARE = "module spare(input a, output y);\n  assign y = a;\nendmodule\n"


def write(path, text):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def model_of(path):
    with open(path) as f:
        m = re.search(r"^\.model (\S+)", f.read(), re.M)
    return m.group(1) if m else None


# (what, files {name: text}, arguments, standard input, status, the model
#  written or None, a pattern of standard error). Files with names yosys
# would expand stand beside the file they would wrongly become.
CASES = [
    ("a glob of brackets reads itself, not a1.v", {"a[1].v": ONE, "a1.v": WRONG}, ["a[1].v"], None, 0, "one", ""),
    ("a glob of ? reads itself", {"b?.v": ONE, "b1.v": WRONG, "b2.v": WRONG}, ["b?.v"], None, 0, "one", ""),
    ("+/ is a folder of ours, not yosys's share", {"+/x.v": ONE}, ["+/x.v"], None, 0, "one", ""),
    ("~ is a folder of ours, not the home", {"~/t.v": ONE, "home/t.v": WRONG}, ["~/t.v"], None, 0, "one", ""),
    ("<< is no here-document", {"<<EOT.v": ONE}, ["<<EOT.v"], WRONG + "EOT\n", 0, "one", ""),
    ("-- ends the options", {"-dash.v": ONE}, ["--", "-dash.v"], None, 0, "one", ""),
    ("a blank and brackets in the folder: includes found, messages name the file",
     {"w[2]/in c.v": '`include "defs.vh"\nmodule inc(input [`W-1:0] a, output [`W-1:0] y);\n'
                     '  assign y = ~a &;\nendmodule\n', "w[2]/defs.vh": "`define W 3\n"},
     ["w[2]/in c.v"], None, 1, None, r"w\[2\]/in c\.v:3: ERROR: syntax error"),
    ("the include folder of an odd name works", {"w[3]/in c.v": '`include "defs.vh"\nmodule inc(input [`W-1:0] a,'
                                                 ' output [`W-1:0] y);\n  assign y = ~a;\nendmodule\n',
                                                 "w[3]/defs.vh": "`define W 3\n"},
     ["w[3]/in c.v"], None, 0, "inc", ""),
    # A failure in the first pass, the one that lists the modules, is the
    # import's, whatever the order of the files.
    ("yosys's error while listing the modules", {"top.v": TOP, "sub.v": SUB, "spare.v": SPARE},
     ["top.v", "sub.v", "spare.v"], None, 1, None,
     r"sub\.v:\d+: ERROR: Can't resolve task name.*while listing the modules.*--top NAME names the top module"),
    ("a FIFO is refused", {}, ["fifo.v"], None, 1, None, r"fifo\.v is a FIFO: a Verilog file must be a regular file"),
    ("a device is refused", {}, ["zero.v"], None, 1, None, r"zero\.v is a character device: a Verilog file must be"),
    ("a folder is refused", {"dir.v/x": ""}, ["dir.v"], None, 1, None, r"dir\.v is a folder: a Verilog file must"),
    ("an empty design says so", {"empty.v": "// nothing\n"}, ["empty.v"], None, 1, None,
     r"the Verilog files hold no module \(empty\.v\)"),
    ("an include of /dev/zero ends at the memory bound", {"zi.v": '`include "/dev/zero"\n' + ONE},
     ["zi.v", "--yosys-memory", "200"], None, 1, None,
     r"yosys ran out of memory under the bound of 200 MB \(--yosys-memory MB sets it\)"),
    ("a memory bound that is no number", {"a.v": ONE}, ["a.v", "--yosys-memory", "8G"], None, 1, None,
     r"--yosys-memory takes a number of megabytes"),
    ("a script from a pipe on /dev/stdin", {"a.v": ONE}, ["a.v", "--yosys-script", "/dev/stdin"],
     "synth -top one\n", 0, "one", ""),
    ("a string parameter", {"s.v": STRING}, ["s.v", "--param", "S=b.hex"], None, 0, "str", ""),
    ("a string that could end yosys's command is still refused", {"s.v": STRING}, ["s.v", "--param", "S=b;x"], None,
     1, None, r"the value may hold no blank, quote, ';'"),
    ("a latch is placed in the Verilog", {"lt.v": LATCH}, ["lt.v"], None, 1, None,
     r"quillet-import: lt\.v:2: register q\[0\] is a level-sensitive latch \(ah\).*\(the netlist of yosys:\d+\)"),
]


def cases(tools, work):
    failures = []
    for what, files, args, stdin, status, model, pattern in CASES:
        case = tempfile.mkdtemp(dir=work)
        scratch = tempfile.mkdtemp(dir=work)
        for name, text in files.items():
            write(os.path.join(case, name), text)
        if "fifo.v" in args:
            os.mkfifo(os.path.join(case, "fifo.v"))
        if "zero.v" in args:
            os.symlink("/dev/zero", os.path.join(case, "zero.v"))
        env = dict(os.environ, TMPDIR=scratch, HOME=os.path.join(case, "home"))
        try:
            r = subprocess.run([tools.quillet_import, "-o", "out.blif"] + args, cwd=case, env=env, input=stdin,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
            got = (r.returncode, r.stderr)
        except subprocess.TimeoutExpired:
            got = ("none (hung)", "")
        problem = None
        out = os.path.join(case, "out.blif")
        if got[0] != status:
            problem = "status %s, not %d: %s" % (got[0], status, got[1][-1500:])
        elif not re.search(pattern, got[1], re.S):
            problem = "standard error does not say /%s/: %s" % (pattern, got[1][-1500:])
        elif model and model_of(out) != model:
            problem = "the model written is %s, not %s" % (model_of(out), model)
        elif not model and os.path.exists(out):
            problem = "a circuit was written"
        elif os.listdir(scratch):
            problem = "the temporary folder is left: %s" % os.listdir(scratch)
        print("%s %s %s" % ("ok  " if problem is None else "FAIL", what, problem or ""), flush=True)
        if problem:
            failures.append(what)
    return failures


def string_parameter_value(tools, work):
    """--param S=b.hex gives S the string "b.hex": y is its last character."""
    case = tempfile.mkdtemp(dir=work)
    write(os.path.join(case, "s.v"), STRING)
    r = subprocess.run([tools.quillet_import, "s.v", "--param", "S=b.hex", "-o", "s.blif"], cwd=case,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        return "quillet-import failed: " + r.stderr
    r = subprocess.run([tools.quillet_run, "s.blif", "--random", "1", "--show", "y", "--quiet"], cwd=case,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    return None if r.stdout.split() == ["%02x" % ord("x")] else "y is %r, not 'x': %s" % (r.stdout, r.stderr)


ASYNC = """module ar(input clk, input arst, input d, output reg q);
  always @(posedge clk or posedge arst) if (arst) q <= 1'b0; else q <= d;
endmodule
"""


def asynchronous_reset_as_warned(tools, work):
    """The warning says that a reset shows in the reaction it is given in and
    is stored at its clock edge; the run shows exactly that."""
    case = tempfile.mkdtemp(dir=work)
    write(os.path.join(case, "ar.v"), ASYNC)
    r = subprocess.run([tools.quillet_import, "ar.v", "-o", "ar.blif"], cwd=case, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True)
    if not re.search(r"a reset given in a reaction shows at once in that reaction's values, as in the Verilog, "
                     r"and is stored in the register at the reaction's clock edge: q", r.stderr):
        return "the warning: " + r.stderr
    # arst d: q is loaded with 1, reset in the third reaction, then loaded again.
    write(os.path.join(case, "ar.vec"), "@ arst d\n0 1\n0 1\n1 1\n0 1\n0 1\n")
    r = subprocess.run([tools.quillet_run, "ar.blif", "--vectors", "ar.vec", "--show", "q", "--quiet"], cwd=case,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    shown = r.stdout.split()
    return None if shown == ["0", "1", "0", "0", "1"] else "q through the reactions: %s %s" % (shown, r.stderr)


def on_terminal(args, cwd, typed=None):
    """Runs with all three standard streams on a pseudo-terminal with tostop
    set, the program in the terminal's foreground; returns (status, what the
    terminal received)."""
    master, slave = pty.openpty()
    attrs = termios.tcgetattr(slave)
    attrs[3] |= termios.TOSTOP
    termios.tcsetattr(slave, termios.TCSANOW, attrs)

    def controlling():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    p = subprocess.Popen(args, cwd=cwd, stdin=slave, stdout=slave, stderr=slave, preexec_fn=controlling)
    os.close(slave)
    if typed:
        os.write(master, typed)
    received = b""
    deadline = time.time() + 300
    while time.time() < deadline:
        if select.select([master], [], [], 0.5)[0]:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            received += chunk
        elif p.poll() is not None:
            break
    try:
        status = p.wait(timeout=5)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, 9)
        status = "none (stopped or hung)"
    os.close(master)
    return status, received.decode(errors="replace")


def terminal(tools, work):
    """With tostop, yosys's warning and a script typed at the terminal do not
    stop the import; the progress line and the times are shown there, and
    neither off the terminal."""
    failures = []
    case = tempfile.mkdtemp(dir=work)
    write(os.path.join(case, "w.v"), WARN)
    runs = [
        ("a warning at a terminal with tostop", [tools.quillet_import, "w.v", "-o", "w.blif"], None),
        ("a script typed at a terminal", [tools.quillet_import, "w.v", "--yosys-script", "/dev/stdin", "-o", "s.blif"],
         b"synth -top w\n\x04"),
    ]
    for what, args, typed in runs:
        status, received = on_terminal(args, case, typed)
        problem = None
        if status != 0:
            problem = "status %s: %r" % (status, received[-800:])
        elif "Warning: Wire w.\\u is used but has no driver" not in received:
            problem = "yosys's warning is missing: %r" % received[-800:]
        elif not re.search(r"\r\x1b\[Kquillet-import: yosys: \d+(\.\d+)*\. [A-Z_]+ ", received):
            problem = "no progress line naming a yosys pass: %r" % received[-800:]
        elif not re.search(r"quillet-import: time: yosys \d+\.\d s( \(ABC \d+\.\d s of it\))?, import \d+\.\d s",
                           received):
            problem = "no stage times: %r" % received[-800:]
        print("%s %s %s" % ("ok  " if problem is None else "FAIL", what, problem or ""), flush=True)
        if problem:
            failures.append(what)
    # Off a terminal: yosys's messages and ours, nothing drawn or timed.
    r = subprocess.run([tools.quillet_import, "w.v", "-o", "w.blif"], cwd=case, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    problem = None
    if r.returncode != 0 or "\r" in r.stderr or "time:" in r.stderr or "Warning: Wire" not in r.stderr:
        problem = "status %d: %r" % (r.returncode, r.stderr)
    r = subprocess.run([tools.quillet_import, "w.v", "-o", "w.blif", "--timing"], cwd=case,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if not problem and not re.search(r"\nquillet-import: time: yosys \d+\.\d s.*, import \d+\.\d s\n$", r.stderr):
        problem = "--timing off a terminal: %r" % r.stderr
    print("%s off a terminal, only the messages (and the times with --timing) %s" % (
        "ok  " if problem is None else "FAIL", problem or ""), flush=True)
    return failures + (["off a terminal"] if problem else [])


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--quillet-import", required=True)
    p.add_argument("--quillet-run", required=True)
    tools = p.parse_args()
    tools.quillet_import, tools.quillet_run = map(os.path.abspath, (tools.quillet_import, tools.quillet_run))
    if shutil.which("yosys") is None:
        print("skipped: yosys is missing (Debian package yosys; scripts/install-deps.sh installs it)")
        return 77
    failures = []
    with tempfile.TemporaryDirectory(prefix="quillet-yosys-front-") as work:
        failures += cases(tools, work)
        for what, check in (("a string parameter's value", string_parameter_value),
                            ("the asynchronous reset as warned", asynchronous_reset_as_warned)):
            problem = check(tools, work)
            print("%s %s %s" % ("ok  " if problem is None else "FAIL", what, problem or ""), flush=True)
            if problem:
                failures.append(what)
        failures += terminal(tools, work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
