#!/usr/bin/env python3
"""Every name a Verilog design gives a signal finds it in quillet-run.

Small designs of our own are imported through yosys and run, in a
temporary folder: a bus whose bits yosys names after other wires (a
register named after the output it feeds, bits merged into others,
constant bits, bits narrowed away), hierarchical names at every depth, a
[31:1] vector, a one-bit vector, an array element, names with brackets
given whole, the class prefixes o: r: i: in --show, the session and named
vector files, and the names yosys and ABC invented kept out of sight.

Skipped (status 77) where yosys is absent.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

SHIFT = """
module shr(input clk, rst, din, output reg [7:0] dout, output msb);
  assign msb = dout[7];
  always @(posedge clk) if (rst) dout <= 0; else dout <= {dout[6:0], din};
endmodule
"""

# Three levels: leaf's register seen as cpu.ctrl.q, cpu.q, cpu.lq, mq, o.
HIERARCHY = """
module leaf(input clk, input [3:0] a, output reg [3:0] q);
  always @(posedge clk) q <= q + a;
endmodule
module mid(input clk, input [3:0] a, output [3:0] q);
  wire [3:0] lq;
  leaf ctrl(.clk(clk), .a(a), .q(lq));
  assign q = lq;
endmodule
module top(input clk, input [3:0] a, output [3:0] o, output [31:1] pc_out);
  wire [3:0] mq;
  mid cpu(.clk(clk), .a(a), .q(mq));
  reg [31:1] pc = 0;
  always @(posedge clk) pc <= pc + 3;
  assign pc_out = pc;
  assign o = mq;
endmodule
"""

# An array, a one-bit vector declared [5:5], a counter whose top bit is a
# constant 0, a register whose low half yosys merges into its high half,
# and a bit that reaches no output.
SHAPES = """
module shapes(input clk, input we, input [1:0] wa, input [3:0] wd, input [1:0] ra,
              output [3:0] rd, output [4:0] kk, output b5o, output [7:0] dd, output [2:0] lo);
  reg [3:0] xv [0:3];
  reg [5:5] b;
  reg [7:0] cnt = 0;
  reg [7:0] d;
  reg [2:0] part;
  always @(posedge clk) begin
    if (we) xv[wa] <= wd;
    b <= we;
    cnt <= {1'b0, cnt[6:0] + 7'd1};
    d <= {wd, wd};
    part <= {wd[0], wd[1], wd[2]};
  end
  assign rd = xv[ra];
  assign kk = {1'b0, cnt[3:0]};
  assign b5o = b[5];
  assign dd = d;
  assign lo = {1'b0, part[1:0]};
endmodule
"""

# A register with an asynchronous reset: made synchronous, it reads its
# value through a multiplexer, and q[3:0] still finds it.
RESET = """
module ar(input clk, input arst, input en, output reg [3:0] q);
  always @(posedge clk or posedge arst) if (arst) q <= 0; else if (en) q <= q + 1;
endmodule
"""

failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}:\n  got  {got!r}\n  want {want!r}")


def contains(what, text, piece):
    if piece not in text:
        failures.append(f"{what}: {piece!r} not in\n{text}")


def lacks(what, text, piece):
    if piece in text:
        failures.append(f"{what}: {piece!r} unexpectedly in\n{text}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quillet-import", required=True)
    parser.add_argument("--quillet-run", required=True)
    args = parser.parse_args()
    if shutil.which("yosys") is None:
        print("yosys is not installed: skipped")
        return 77
    folder = tempfile.mkdtemp(prefix="design-names-")
    try:
        return proofs(args, folder)
    finally:
        shutil.rmtree(folder)


def proofs(args, folder):
    def write(name, text):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)

    def run(*command, stdin=None):
        done = subprocess.run(command, cwd=folder, input=stdin, capture_output=True, text=True, timeout=600)
        return done.returncode, done.stdout, done.stderr

    def imported(name, text):
        write(name + ".v", text)
        status, _, err = run(args.quillet_import, name + ".v", "-o", name + ".blif")
        check(f"import {name}", status, 0)
        return err

    def quillet_run(*options, stdin=None):
        return run(args.quillet_run, *options, "--quiet", stdin=stdin)

    # The register of dout[7] is named msb by yosys: the bus still finds it.
    imported("shr", SHIFT)
    write("shr.vectors", "@ rst din\n1 0\n0 1\n0 1\n0 0\n0 1\n0 1\n")
    status, out, err = quillet_run("shr.blif", "--vectors", "shr.vectors", "--show", "dout", "--header")
    check("shr --show dout", (status, out, err),
          (0, "# r:dout[7:0] o:dout[7:0]\n00 00\n01 00\n03 01\n06 03\n0d 06\n1b 0d\n", ""))
    # Each column by its class, each bit by its index, msb as what it names.
    status, out, _ = quillet_run("shr.blif", "--vectors", "shr.vectors", "--show", "r:dout,o:msb,r:dout[7]",
                                 "--header")
    check("shr by class and index", out.splitlines()[0], "# r:dout[7:0] o:msb r:dout[7]")
    check("shr by class and index, last line", out.splitlines()[-1], "1b 0 0")
    # Expected values only for the columns named, a named input with i:.
    write("checked.vectors", "@ i:rst din\n1 0 | 00\n0 1 | 00\n0 1 | 01\n0 0 | 03\n")
    status, out, err = quillet_run("shr.blif", "--vectors", "checked.vectors", "--show", "o:dout")
    check("expected values of o:dout", (status, err), (0, "quillet-run: 4 reactions checked, 0 differed\n"))
    # The same names in a session.
    status, out, _ = quillet_run("shr.blif", "--interactive", stdin="set i:rst=0 din=1\nstep 2 quiet\n"
                                 "show r:dout\nshow dout[0]\nwatch r:dout\nunwatch r:dout\nfind o:*\n")
    check("session by class", out,
          ".\nreaction 2: o:dout[7:0]=01 o:msb=0\n.\n"
          "register dout[7:0]=03\n.\nregister dout[0]=1\noutput dout[0]=1\n.\nwatching 3 signals\n.\n"
          "watching 2 signals\n.\noutput dout[7:0]\noutput msb\n2 signals\n.\n.\n")

    # Hierarchical names at every depth, each alias of the register.
    imported("top", HIERARCHY)
    for name in ["cpu.ctrl.q", "cpu.q", "cpu.lq", "mq", "o"]:
        status, out, err = quillet_run("top.blif", "--random", "3", "--seed", "5", "--show", "r:" + name, "--header")
        check(f"--show r:{name}", (status, out.splitlines()[0]), (0, f"# r:{name}[3:0]"))
        contains(f"--show r:{name}", out, "\n")
    status, out, _ = quillet_run("top.blif", "--interactive", stdin="find *q*\nfind cpu.ctrl.*\n")
    for name in ["cpu.ctrl.q[3:0]", "cpu.q[3:0]", "cpu.lq[3:0]", "mq[3:0]"]:
        contains("find *q*", out, "register " + name + "\n")
    contains("find cpu.ctrl.*", out, "input cpu.ctrl.a[3:0]\n")
    # [31:1]: bits 31 to 1 as one number, as Verilog reads the vector.
    status, out, _ = quillet_run("top.blif", "--random", "2", "--show", "r:pc", "--header", "--radix", "dec")
    check("--show pc[31:1]", out, "# r:pc[31:1]\n3\n6\n")

    # Shapes: an array element, a one-bit vector, constants, merged and
    # missing bits.
    err = imported("shapes", SHAPES)
    # cnt[6:4] reach no output: said at import and at load, shown as x.
    contains("import warns of the bits no signal carries", err, "cnt[6], cnt[5], cnt[4], part[2]")
    write("shapes.vectors", "@ we wa wd ra\n1 3 0x9 3\n0 0 0x5 3\n0 0 0x5 3\n")
    status, out, err = quillet_run("shapes.blif", "--vectors", "shapes.vectors", "--header",
                                   "--show", "xv[3],xv[3][0],r:b,r:b[5],r:cnt,r:d,lo")
    contains("load warns of the bits no signal carries", err, "cnt[6] cnt[5] cnt[4] part[2]")
    # xv[3] is the array element, not xv3; b keeps its declared [5:5];
    # cnt[7] is a constant 0; d's halves, merged by yosys, both show; lo's
    # top bit is a constant output bit.
    check("shapes", (status, out),
          (0, "# xv[3][3:0] xv[3][0] r:b[5:5] r:b[5] r:cnt[7:0] r:d[7:0] r:lo[2:0] o:lo[2:0]\n"
              "9 1 1 1 x1 99 0 0\n9 1 0 0 x2 55 1 0\n9 1 0 0 x3 55 1 1\n"))
    status, out, _ = quillet_run("shapes.blif", "--vectors", "shapes.vectors", "--show", "o:lo,r:cnt", "--radix",
                                 "bin")
    check("constant bits in binary", out, "000 0xxx0001\n000 0xxx0010\n001 0xxx0011\n")
    # A literal pattern: the brackets escaped.
    status, out, _ = quillet_run("shapes.blif", "--list-signals", r"xv\[3\]*")
    check("escaped brackets", out, "register xv[3][3:0]\n")

    # The register behind async2sync's multiplexer is q's register.
    imported("ar", RESET)
    write("ar.vectors", "@ arst en\n1 0\n0 1\n0 1\n0 1\n")
    status, out, _ = quillet_run("ar.blif", "--vectors", "ar.vectors", "--show", "q", "--header")
    check("a register made synchronous", out, "# r:q[3:0] o:q[3:0]\n0 0\n1 0\n2 1\n3 2\n")

    # Invented names stay out of sight, unless asked for.
    status, out, _ = quillet_run("--list-signals", "top.blif")
    lacks("--list-signals", out, "_abc_")
    status, out, _ = quillet_run("--list-signals", "--all", "top.blif")
    contains("--list-signals --all", out, "local _abc_")
    status, out, _ = quillet_run("shr.blif", "--interactive", stdin="find *\n")
    lacks("find *", out, "_abc_")
    status, out, err = quillet_run("shr.blif", "--random", "1", "--show", "*MuxGate*")
    check("a pattern matches no invented name", (status, err), (1, "quillet-run: --show: no signal matches *MuxGate*\n"))

    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
