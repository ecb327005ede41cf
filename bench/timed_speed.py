#!/usr/bin/env python3
"""What a timed import costs: the same single-clock design imported as one
clock edge a reaction (the default) and as one step of time a reaction
(quillet-import --timed, two reactions a clock cycle with the default
clock), run by quillet-run on random inputs, against vvp on the RTL with the
same clock waveform (one edge a step, inputs drawn from $random).

The designs are our own: bench/uart/uart.v (a UART looped back on itself)
and, with --designs uart,fifo4096, the 4096-byte FIFO of
bench/fifo/fifo4096.v, whose import takes minutes. For each it prints the
circuit sizes (.latch and .names lines), reactions and clock cycles per CPU
second of each import (medians of --repeat rounds, with their spread), and
the ratios: timed against single-clock, and each against vvp. Measured in
one run, the programs taking turns; CPU seconds of the measured process
(user + system), N grown until a run takes about --budget/3 seconds.

usage: bench/timed_speed.py --quillet-run build/app/quillet-run
                            [--quillet-import build/app/quillet-import]
                            [--designs uart] [--repeat 3] [--budget 6]
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import run_speed  # noqa: E402  (the FIFO's vvp bench)

# Per design: its file, its top, and a vvp bench driving its ports from
# $random at every cycle, a cycle being a rising and a falling edge.
DESIGNS = {
    "uart": (os.path.join(HERE, "uart", "uart.v"), """module bench;
  reg clk = 0, rst, send;
  reg [7:0] data;
  wire line, busy, ready;
  wire [7:0] got;
  integer cycles, k;
  uart dut(.clk(clk), .rst(rst), .send(send), .data(data), .line(line), .busy(busy), .got(got), .ready(ready));
  initial begin
    if (!$value$plusargs("cycles=%d", cycles)) cycles = 0;
    for (k = 0; k < cycles; k = k + 1) begin
      rst = ($random & 63) == 0; send = $random; data = $random;
      #1 clk = 1;
      #1 clk = 0;
      $display("%b%b%b%b", line, busy, got, ready);
    end
    $finish;
  end
endmodule
"""),
    "fifo4096": (os.path.join(HERE, "fifo", "fifo4096.v"), run_speed.FIFO_BENCH),
}


def cpu_seconds(cmd):
    """CPU seconds (user + system) of cmd and its children, output dropped."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    r = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if r.returncode not in (0, 4):
        raise RuntimeError("%s failed: %s" % (" ".join(cmd[:3]), r.stderr[-500:]))
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def rate(make_cmd, budget, repeat):
    """Units per CPU second of make_cmd(n), n grown to about budget/3 s: the
    time of n less that of 0, so that loading does not count."""
    n = 1000
    while True:
        t = cpu_seconds(make_cmd(n)) - cpu_seconds(make_cmd(0))
        if t > budget / 3 or n > 10 ** 9:
            break
        n *= 4
    rates = []
    for _ in range(repeat):
        t = max(cpu_seconds(make_cmd(n)) - cpu_seconds(make_cmd(0)), 1e-6)
        rates.append(n / t)
    return rates


def spread(values):
    return "%.0f (%.0f–%.0f)" % (statistics.median(values), min(values), max(values))


def size(blif):
    with open(blif) as f:
        lines = f.read().splitlines()
    return sum(line.startswith(".latch ") for line in lines), sum(line.startswith(".names ") for line in lines)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--quillet-run", required=True)
    p.add_argument("--quillet-import")
    p.add_argument("--designs", default="uart")
    p.add_argument("--repeat", type=int, default=3)
    p.add_argument("--budget", type=float, default=6.0)
    args = p.parse_args()
    q = os.path.abspath(args.quillet_run)
    qi = os.path.abspath(args.quillet_import or os.path.join(os.path.dirname(q), "quillet-import"))
    have_vvp = shutil.which("iverilog") is not None and shutil.which("vvp") is not None
    rows = []
    with tempfile.TemporaryDirectory(prefix="quillet-timed-bench-") as work:
        for name in args.designs.split(","):
            rtl, bench = DESIGNS[name]
            one, timed = os.path.join(work, name + ".blif"), os.path.join(work, name + ".timed.blif")
            for out, extra in ((one, []), (timed, ["--timed"])):
                r = subprocess.run([qi, rtl, "-o", out] + extra, stderr=subprocess.PIPE, text=True)
                if r.returncode != 0:
                    sys.exit("quillet-import %s failed: %s" % (" ".join(extra), r.stderr[-1000:]))
            run = lambda f: (lambda n: [q, f, "--random", str(n), "--quiet", "--trace", "/dev/null"])
            one_rate = rate(run(one), args.budget, args.repeat)
            timed_rate = rate(run(timed), args.budget, args.repeat)
            vvp_rate = None
            if have_vvp:
                tb = os.path.join(work, name + ".tb.v")
                with open(tb, "w") as f:
                    f.write(bench)
                compiled = os.path.join(work, name + ".vvp")
                subprocess.run(["iverilog", "-o", compiled, rtl, tb], check=True)
                vvp_rate = rate(lambda n: ["vvp", "-n", compiled, "+cycles=%d" % n], args.budget, args.repeat)
            rows.append((name, size(one), size(timed), one_rate, timed_rate, vvp_rate))
    print("| design | one clock: latches/names | timed: latches/names | one clock, cycles/s | "
          "timed, reactions/s | timed, cycles/s | vvp, cycles/s |")
    print("|---|---|---|---:|---:|---:|---:|")
    for name, s1, s2, one_rate, timed_rate, vvp_rate in rows:
        cycles = [r / 2 for r in timed_rate]
        print("| %s | %d/%d | %d/%d | %s | %s | %s | %s |" % (
            name, s1[0], s1[1], s2[0], s2[1], spread(one_rate), spread(timed_rate), spread(cycles),
            spread(vvp_rate) if vvp_rate else "-"))
    print()
    print("| design | timed/one clock (cycles) | one clock/vvp | timed/vvp (cycles) |")
    print("|---|---:|---:|---:|")
    for name, _, _, one_rate, timed_rate, vvp_rate in rows:
        one, cycles = statistics.median(one_rate), statistics.median(timed_rate) / 2
        vvp = statistics.median(vvp_rate) if vvp_rate else None
        print("| %s | %.2fx | %s | %s |" % (name, cycles / one, "%.2fx" % (one / vvp) if vvp else "-",
                                            "%.2fx" % (cycles / vvp) if vvp else "-"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
