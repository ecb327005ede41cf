#!/usr/bin/env python3
"""Reactions per second on a memory-heavy design: the 4096-byte FIFO of
bench/fifo/fifo4096.v, imported with quillet-import and run by quillet-run
with and without its generated machine code (QUILLET_NO_MACHINE_CODE=1),
against Icarus Verilog's vvp on the same RTL. Both draw every input bit at
random each cycle and print the outputs once per cycle. CPU seconds of the
measured processes, N / (t(N) - t(0)), the tools taking turns in each
round; medians with the spread between rounds (bench/run_speed.py's
measurement).

usage: bench/fifo_speed.py --quillet-run build-release/app/quillet-run
                           --quillet-import build-release/app/quillet-import
                           [--blif FIFO.blif] [--budget SECONDS] [--repeat 3]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import run_speed  # noqa: E402

RTL = os.path.join(HERE, "fifo", "fifo4096.v")

BENCH = """module bench;
  reg clk = 0, rst, wr, rd;
  reg [7:0] din;
  wire [7:0] dout;
  wire empty, full;
  wire [12:0] count;
  integer cycles, k;
  fifo4096 dut(.clk(clk), .rst(rst), .wr(wr), .rd(rd), .din(din), .dout(dout), .empty(empty), .full(full),
               .count(count));
  initial begin
    if (!$value$plusargs("cycles=%d", cycles)) cycles = 0;
    for (k = 0; k < cycles; k = k + 1) begin
      rst = $random; wr = $random; rd = $random; din = $random;
      #1 clk = 1;
      #1 clk = 0;
      $display("%b%b%b%b", dout, empty, full, count);
    end
    $finish;
  end
endmodule
"""


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--quillet-run", required=True)
    p.add_argument("--quillet-import", help="imports the RTL (or give --blif)")
    p.add_argument("--blif", help="the FIFO already imported")
    p.add_argument("--repeat", type=int, default=3)
    p.add_argument("--budget", type=float, default=20, help="seconds per rate measurement, about")
    args = p.parse_args()
    q = os.path.abspath(args.quillet_run)
    timeout = max(args.budget * 4, 60)
    with tempfile.TemporaryDirectory(prefix="quillet-fifo-") as work:
        blif = args.blif
        if blif is None:
            blif = os.path.join(work, "fifo4096.blif")
            start = time.monotonic()
            subprocess.run([args.quillet_import, RTL, "-o", blif], check=True, stderr=subprocess.DEVNULL)
            print("imported in %.0f s (wall)" % (time.monotonic() - start), file=sys.stderr)
        trace = os.path.join(work, "trace.log")
        with open(os.path.join(work, "bench.v"), "w") as f:
            f.write(BENCH)
        subprocess.run(["iverilog", "-o", os.path.join(work, "fifo.vvp"), RTL, os.path.join(work, "bench.v")],
                       check=True)
        def quillet(code):
            setting = ["-u", "QUILLET_NO_MACHINE_CODE"] if code else ["QUILLET_NO_MACHINE_CODE=1"]
            return lambda n: ["env"] + setting + [q, blif, "--random", str(n), "--trace", trace]

        tools = {
            "quillet": quillet(True),
            "quillet, no machine code": quillet(False),
            "vvp": lambda n: ["vvp", "-n", os.path.join(work, "fifo.vvp"), "+cycles=%d" % n],
        }
        counts = {}
        for t, make in tools.items():
            _, r, n = run_speed.rate(make, args.budget, timeout, 100)
            if r is not None:
                counts[t] = n
        rates = {t: run_speed.Series() for t in counts}
        for _ in range(args.repeat):
            for t, n in counts.items():
                t0, tn = run_speed.timed(tools[t](0), timeout), run_speed.timed(tools[t](n), timeout)
                if t0 is not None and tn is not None and tn > t0:
                    rates[t].add(n / (tn - t0))
        load = run_speed.median(tools["quillet"](0), args.repeat, timeout)
    print("Reactions per CPU second on the 4096-byte FIFO, median (least–most) of %d rounds" % args.repeat)
    print("| quillet | quillet, no machine code | vvp | quillet/vvp | no machine code/vvp | quillet load s |")
    print("|---:|---:|---:|---:|---:|---:|")
    get = lambda t: rates.get(t, run_speed.Series())  # noqa: E731
    print("| %s | %s | %s | %s | %s | %s |" % (
        get("quillet").spread(), get("quillet, no machine code").spread(), get("vvp").spread(),
        run_speed.ratio_series(get("quillet"), get("vvp")).spread("x"),
        run_speed.ratio_series(get("quillet, no machine code"), get("vvp")).spread("x"), run_speed.fmt(load)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
