#!/usr/bin/env python3
"""Speed of quillet-run against berkeley-abc and Icarus Verilog (vvp).

For each circuit (default: s38584 b18 b19 hyp from the shared benchmark
folder) it measures, in one run and on the same files:
  - load: quillet-run CIRCUIT --random 0 (read, checks, up to the first
    reaction) against berkeley-abc -c "read_blif F; strash";
  - reactions per second: N / (t(N) - t(0)) for quillet-run --random N,
    berkeley-abc -c "read_blif F; cycle -F N" and vvp on a bench made by
    tests/diff/blif2verilog.py with random inputs every cycle;
and prints the times, the rates and the ratios against the targets
(load faster than ABC's read+strash; reactions at least 2x ABC's cycle and
10x vvp). Times are CPU seconds of the measured process (user + system);
loads are the median of --repeat runs. Installs berkeley-abc with apt-get
when it is missing.

usage: bench/run_speed.py --quillet-run build/app/quillet-run
                          [--circuits s38584,b18] [--budget SECONDS]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "diff"))
import blif2verilog  # noqa: E402

BENCH = os.path.normpath(os.path.join(HERE, "..", "..", "shared", "bench", "blif"))


def timed(cmd, timeout):
    """CPU seconds (user + system) of the command, which must succeed; None
    on time-out. CPU time, not wall time: the 2-core machine is shared, and
    a busy neighbour would otherwise decide the figures."""
    with tempfile.TemporaryFile() as err:
        p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=err)
        deadline = time.monotonic() + timeout
        while True:
            pid, status, usage = os.wait4(p.pid, os.WNOHANG)
            if pid != 0:
                break
            if time.monotonic() > deadline:
                p.kill()
                os.wait4(p.pid, 0)
                return None
            time.sleep(0.005)
        p.returncode = os.waitstatus_to_exitcode(status)
        if p.returncode != 0:
            err.seek(0)
            raise RuntimeError("%s failed: %s" % (" ".join(cmd[:3]), err.read().decode(errors="replace")[-500:]))
    return usage.ru_utime + usage.ru_stime


def median(cmd, repeat, timeout):
    times = [timed(cmd, timeout) for _ in range(repeat)]
    return None if None in times else statistics.median(times)


def rate(make_cmd, budget, timeout, start_n=10):
    """Reactions per second: grows N until t(N) - t(0) takes about budget/3."""
    t0 = timed(make_cmd(0), timeout)
    if t0 is None:
        return None, None, 0
    n = start_n
    while True:
        t = timed(make_cmd(n), timeout)
        if t is None:
            return t0, None, n
        if t - t0 >= budget / 3:
            return t0, n / (t - t0), n
        if n >= 10_000_000:
            # No measurable work per cycle (ABC's cycle on a circuit without latches).
            return t0, None, n
        grow = (budget / 3) / max(t - t0, 0.01)
        n = int(n * min(max(grow * 1.2, 2), 100))


def ensure_abc():
    if shutil.which("berkeley-abc"):
        return True
    print("installing berkeley-abc ...", file=sys.stderr)
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(["apt-get", "update", "-q"], stdout=subprocess.DEVNULL, env=env)
    subprocess.run(["apt-get", "install", "-y", "-q", "--no-install-recommends", "berkeley-abc"],
                   stdout=subprocess.DEVNULL, env=env)
    return shutil.which("berkeley-abc") is not None


def fmt(x, unit=""):
    if x is None:
        return "-"
    if x >= 100:
        return "%.0f%s" % (x, unit)
    return "%.3g%s" % (x, unit)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--quillet-run", required=True)
    p.add_argument("--circuits", default="s38584,b18,b19,hyp")
    p.add_argument("--bench", default=BENCH)
    p.add_argument("--repeat", type=int, default=3)
    p.add_argument("--budget", type=float, default=30, help="seconds per rate measurement, about")
    p.add_argument("--vvp-circuits", default="s38584,b18,b19",
                   help="circuits measured with vvp (hyp takes minutes per cycle there)")
    args = p.parse_args()
    have_abc = ensure_abc()
    have_vvp = shutil.which("iverilog") and shutil.which("vvp")
    q = os.path.abspath(args.quillet_run)
    timeout = max(args.budget * 4, 60)

    rows = []
    with tempfile.TemporaryDirectory(prefix="quillet-speed-") as work:
        trace = os.path.join(work, "trace.log")
        for name in args.circuits.split(","):
            f = os.path.join(args.bench, name + ".blif")
            row = {"circuit": name}
            row["q_load"] = median([q, f, "--random", "0", "--trace", trace], args.repeat, timeout)
            t0, row["q_rate"], row["q_n"] = rate(
                lambda n: [q, f, "--random", str(n), "--trace", trace], args.budget, timeout)
            if have_abc:
                row["abc_load"] = median(["berkeley-abc", "-c", "read_blif %s; strash" % f], args.repeat, timeout)
                _, row["abc_rate"], row["abc_n"] = rate(
                    lambda n: ["berkeley-abc", "-c", "read_blif %s; cycle -F %d" % (f, n)], args.budget, timeout)
            if have_vvp and name in args.vvp_circuits.split(","):
                with open(f) as fh:
                    blif = blif2verilog.parse_blif(fh.read())

                base = os.path.join(work, name)
                with open(base + ".v", "w") as v:
                    v.write(blif2verilog.to_testbench(blif, sorted(blif.inputs), sorted(blif.outputs), 0, "",
                                                      random_inputs=True))
                row["vvp_compile"] = timed(["iverilog", "-o", base + ".vvp", base + ".v"], 3600)
                _, row["vvp_rate"], row["vvp_n"] = rate(
                    lambda n: ["vvp", "-n", base + ".vvp", "+cycles=%d" % n], args.budget, timeout, start_n=5)
            rows.append(row)
            print_row(row, flush=True)

    print()
    print("CPU seconds and reactions per CPU second")
    print("| circuit | quillet load s | ABC read+strash s | load ratio (ABC/quillet) | quillet reactions/s "
          "| ABC cycle/s | vvp cycles/s | quillet/ABC | quillet/vvp |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        ql, al = r.get("q_load"), r.get("abc_load")
        qr, ar, vr = r.get("q_rate"), r.get("abc_rate"), r.get("vvp_rate")
        print("| %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
            r["circuit"], fmt(ql), fmt(al), fmt(al / ql if ql and al else None),
            fmt(qr), fmt(ar), fmt(vr),
            fmt(qr / ar if qr and ar else None, "x"), fmt(qr / vr if qr and vr else None, "x")))
    print("targets: load ratio > 1 on every circuit; quillet/ABC >= 2x and quillet/vvp >= 10x "
          "on s38584, b18, b19")
    return 0


def print_row(r, flush=False):
    print("%-8s quillet load %ss, %s reactions/s (N=%s)  ABC load %ss, cycle %s/s  vvp %s/s (compile %ss)" % (
        r["circuit"], fmt(r.get("q_load")), fmt(r.get("q_rate")), r.get("q_n"), fmt(r.get("abc_load")),
        fmt(r.get("abc_rate")), fmt(r.get("vvp_rate")), fmt(r.get("vvp_compile"))), file=sys.stderr, flush=flush)


if __name__ == "__main__":
    sys.exit(main())
