#!/usr/bin/env python3
"""Speed and memory of quillet-run against a Verilator compiled model,
berkeley-abc and Icarus Verilog (vvp).

For each circuit (default: s38584 b18 b19 hyp from the shared benchmark
folder) it measures, in one run and on the same files, the programs taking
turns (CPU seconds of the measured process, user + system, children
included, through GNU time; --repeat rounds, medians with the spread between rounds):
  - load: quillet-run CIRCUIT --random 0 (read with the trace log, checks,
    up to the first reaction) against berkeley-abc -c "read_blif F; strash",
    with the peak resident memory of each (ru_maxrss from wait4);
  - reactions per second: N / (t(N) - t(0)) for quillet-run --random N,
    the Verilator model (bench/verilator_model.py: the circuit as Verilog,
    inputs drawn as --random draws them, one output line per cycle),
    berkeley-abc -c "read_blif F; cycle -F N", and vvp on the differential
    test's bench with random inputs. N is first grown until a run takes
    about --budget/3 seconds;
  - the Verilator model's build (verilator -O3, C++ -O2) once, outside the
    timing, with a wall-clock limit (--verilator-timeout); built models are
    kept in --verilator-dir and reused with their recorded build times when
    the Verilog is unchanged;
  - the number of cycles at which quillet-run's total time (load included)
    equals the model's (build included);
  - that both print the same first 100 output lines.
Then prints the ratios of the speed targets: reactions at least Verilator's
(s38584, b18, b19); load at most half of ABC's read_blif; strash (b18, b19,
hyp); peak memory at most ABC's (b19, hyp). With --plot FILE.png, draws
reactions per second and load time per circuit, one bar per tool, log scale.

usage: bench/run_speed.py --quillet-run build-rel/app/quillet-run
                          [--circuits s38584,b18] [--budget SECONDS]
                          [--repeat 3] [--plot docs/bench.png]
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
sys.path.insert(0, os.path.join(HERE, "..", "tests", "app", "run", "diff"))
import blif2verilog  # noqa: E402
import verilator_model  # noqa: E402

BENCH = os.path.normpath(os.path.join(HERE, "..", "..", "shared", "bench", "blif"))
CHECKED_LINES = 100


def measure(cmd, timeout):
    """(CPU seconds (user + system), peak resident kB) of the command, which
    must succeed; None on time-out. CPU time, not wall time: the 2-core
    machine is shared, and a busy neighbour would otherwise decide the
    figures. The peak comes from GNU time (Debian `time`) when it is there:
    a child of this script starts with the script's own peak (about 16 MB)
    as its floor, a child of `time` with time's (about 2 MB)."""
    with tempfile.TemporaryFile() as err, tempfile.NamedTemporaryFile(mode="r") as peak:
        wrapped = (["/usr/bin/time", "-f", "%M", "-o", peak.name] if os.path.exists("/usr/bin/time") else []) + cmd
        p = subprocess.Popen(wrapped, stdout=subprocess.DEVNULL, stderr=err)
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
        words = peak.read().split()
        kb = int(words[-1]) if words and words[-1].isdigit() else usage.ru_maxrss
    return usage.ru_utime + usage.ru_stime, kb


def timed(cmd, timeout):
    """CPU seconds of the command; None on time-out."""
    m = measure(cmd, timeout)
    return None if m is None else m[0]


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


class Series:
    """The values of one figure over the rounds."""

    def __init__(self):
        self.values = []

    def add(self, v):
        if v is not None:
            self.values.append(v)

    def mid(self):
        return statistics.median(self.values) if self.values else None

    def spread(self, unit=""):
        """"median (least–most)" of the rounds."""
        if not self.values:
            return "-"
        if len(self.values) == 1:
            return fmt(self.values[0], unit)
        return "%s (%s–%s)" % (fmt(self.mid(), unit), fmt(min(self.values)), fmt(max(self.values)))


def ratio_series(a, b):
    """Round-by-round a/b of two series measured in turns."""
    s = Series()
    for x, y in zip(a.values, b.values):
        if x and y:
            s.add(x / y)
    return s


def tools_for(name, f, args, q, trace, work, have):
    """The reaction commands of every tool that measures this circuit, each a
    function of the cycle count, and the Verilator build figures."""
    tools = {"quillet": (lambda n: [q, f, "--random", str(n), "--trace", trace], 10)}
    info = {}
    if have["verilator"] and name in args.verilator_circuits.split(","):
        print("%-8s building the Verilator model ..." % name, file=sys.stderr, flush=True)
        model, cpu, wall = verilator_model.build(f, os.path.join(args.verilator_dir, name), args.verilator_timeout)
        info["v_build"], info["v_build_wall"] = cpu, wall
        if model:
            tools["Verilator"] = (lambda n: [model, str(n), "1"], 100)
            q_lines = subprocess.run([q, f, "--random", str(CHECKED_LINES)], stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL).stdout
            v_lines = subprocess.run([model, str(CHECKED_LINES), "1"], stdout=subprocess.PIPE).stdout
            info["v_same"] = q_lines == v_lines
    if have["abc"]:
        tools["ABC cycle"] = (lambda n: ["berkeley-abc", "-c", "read_blif %s; cycle -F %d" % (f, n)], 10)
    if have["vvp"] and name in args.vvp_circuits.split(","):
        with open(f) as fh:
            blif = blif2verilog.parse_blif(fh.read())
        base = os.path.join(work, name)
        with open(base + ".v", "w") as v:
            v.write(blif2verilog.to_testbench(blif, sorted(blif.inputs), sorted(blif.outputs), 0, "",
                                              random_inputs=True))
        info["vvp_compile"] = timed(["iverilog", "-o", base + ".vvp", base + ".v"], 3600)
        tools["vvp"] = (lambda n: ["vvp", "-n", base + ".vvp", "+cycles=%d" % n], 5)
    return tools, info


def measure_circuit(name, args, q, trace, work, have, timeout):
    f = os.path.join(args.bench, name + ".blif")
    row = {"circuit": name}
    tools, info = tools_for(name, f, args, q, trace, work, have)
    row.update(info)

    # Loads and peaks, quillet and ABC in turns.
    loads = {"quillet": [q, f, "--random", "0", "--trace", trace]}
    if have["abc"]:
        loads["ABC"] = ["berkeley-abc", "-c", "read_blif %s; strash" % f]
    row["load"] = {t: Series() for t in loads}
    row["peak"] = {t: Series() for t in loads}
    for _ in range(args.repeat):
        for t, cmd in loads.items():
            m = measure(cmd, timeout)
            if m:
                row["load"][t].add(m[0])
                row["peak"][t].add(m[1] / 1024)

    # Reactions: N chosen once per tool, then every tool in turn each round.
    counts = {}
    for t, (make, start) in tools.items():
        _, r, n = rate(make, args.budget, timeout, start)
        if r is not None:
            counts[t] = n
    row["rate"] = {t: Series() for t in counts}
    row["start"] = {t: Series() for t in counts}
    for _ in range(args.repeat):
        for t, n in counts.items():
            make = tools[t][0]
            t0, tn = timed(make(0), timeout), timed(make(n), timeout)
            if t0 is not None and tn is not None and tn > t0:
                row["rate"][t].add(n / (tn - t0))
                row["start"][t].add(t0)
    row["n"] = counts

    # Cycles at which quillet's load plus reactions takes the model's build,
    # start and cycles; none when quillet's reactions are the faster.
    qr, vr = row["rate"].get("quillet", Series()).mid(), row["rate"].get("Verilator", Series()).mid()
    ql, vb, vs = row["load"]["quillet"].mid(), row.get("v_build"), row["start"].get("Verilator", Series()).mid()
    if qr and vr and ql is not None and vb is not None:
        row["breakeven"] = (vb + vs - ql) / (1 / qr - 1 / vr) if vr > qr else float("inf")
    return row


def print_row(r):
    rates = "  ".join("%s %s/s" % (t, fmt(s.mid())) for t, s in r["rate"].items())
    loads = "  ".join("%s %ss %sMB" % (t, fmt(r["load"][t].mid()), fmt(r["peak"][t].mid())) for t in r["load"])
    print("%-8s load: %s  reactions: %s  Verilator build %ss" % (r["circuit"], loads, rates, fmt(r.get("v_build"))),
          file=sys.stderr, flush=True)


def print_tables(rows):
    def get(r, kind, tool):
        return r[kind].get(tool, Series())

    print("Reactions per CPU second, median (least–most) of the rounds")
    print("| circuit | quillet | Verilator | quillet/Verilator | Verilator build CPU s (wall) | same first %d lines "
          "| break-even cycles | ABC cycle | vvp | quillet/ABC | quillet/vvp |" % CHECKED_LINES)
    print("|---|---:|---:|---:|---:|:-:|---:|---:|---:|---:|---:|")
    for r in rows:
        q = get(r, "rate", "quillet")
        be = r.get("breakeven")
        print("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
            r["circuit"], q.spread(), get(r, "rate", "Verilator").spread(),
            ratio_series(q, get(r, "rate", "Verilator")).spread("x"),
            "-" if r.get("v_build_wall") is None else
            ("not built in %.0f s" % r["v_build_wall"] if r.get("v_build") is None
             else "%s (%s)" % (fmt(r["v_build"]), fmt(r["v_build_wall"]))),
            {True: "yes", False: "NO", None: "-"}[r.get("v_same")],
            "-" if be is None else ("never" if be == float("inf") else "%.3g" % be),
            get(r, "rate", "ABC cycle").spread(), get(r, "rate", "vvp").spread(),
            ratio_series(q, get(r, "rate", "ABC cycle")).spread("x"),
            ratio_series(q, get(r, "rate", "vvp")).spread("x")))
    print()
    print("Load (CPU s) and peak resident memory (MB), quillet-run --random 0 against ABC's read_blif; strash")
    print("| circuit | quillet load s | ABC load s | quillet/(ABC/2) | quillet MB | ABC MB | quillet/ABC memory |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        ql, al = get(r, "load", "quillet"), get(r, "load", "ABC")
        half = Series()
        half.values = [a / 2 for a in al.values]
        print("| %s | %s | %s | %s | %s | %s | %s |" % (
            r["circuit"], ql.spread(), al.spread(), ratio_series(ql, half).spread(),
            get(r, "peak", "quillet").spread(), get(r, "peak", "ABC").spread(),
            ratio_series(get(r, "peak", "quillet"), get(r, "peak", "ABC")).spread()))
    print()
    print("targets: quillet/Verilator >= 1 on s38584, b18, b19; quillet/(ABC/2) <= 1 on b18, b19, hyp; "
          "quillet/ABC memory <= 1 on b19, hyp")


def plot(rows, path):
    try:
        import matplotlib
    except ImportError:
        sys.exit("no matplotlib for %s: install python3-matplotlib and run with /usr/bin/python3" % sys.executable)
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    names = [r["circuit"] for r in rows]
    panels = [("reactions per CPU second", "rate", ["quillet", "Verilator", "ABC cycle", "vvp"]),
              ("load CPU seconds (Verilator: model build)", "load", ["quillet", "ABC", "Verilator build"])]
    # One colour per program in both panels.
    colours = {"quillet": "C0", "Verilator": "C1", "Verilator build": "C1", "ABC cycle": "C2", "ABC": "C2", "vvp": "C3"}
    labels = {"ABC": "ABC read_blif; strash", "Verilator build": "Verilator build"}
    fig, axes = plt.subplots(1, 2, figsize=(12, 4.5))
    for ax, (title, kind, tools) in zip(axes, panels):
        def value(r, t):
            if t == "Verilator build":
                return r.get("v_build")
            return r[kind].get(t, Series()).mid()

        shown = [t for t in tools if any(value(r, t) for r in rows)]
        width = 0.8 / max(len(shown), 1)
        for k, t in enumerate(shown):
            xs = [i + (k - (len(shown) - 1) / 2) * width for i in range(len(rows))]
            ax.bar(xs, [value(r, t) or 0 for r in rows], width, label=labels.get(t, t), color=colours[t])
        ax.set_yscale("log")
        ax.set_xticks(range(len(rows)))
        ax.set_xticklabels(names)
        ax.set_title(title)
        ax.grid(axis="y", which="both", alpha=0.3)
        ax.legend(fontsize="small")
    fig.tight_layout()
    fig.savefig(path, dpi=100)
    plt.close(fig)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--quillet-run", required=True)
    p.add_argument("--circuits", default="s38584,b18,b19,hyp")
    p.add_argument("--bench", default=BENCH)
    p.add_argument("--repeat", type=int, default=3)
    p.add_argument("--budget", type=float, default=30, help="seconds per rate measurement, about")
    p.add_argument("--vvp-circuits", default="s38584,b18,b19",
                   help="circuits measured with vvp (hyp takes minutes per cycle there)")
    p.add_argument("--verilator-circuits", default="s38584,b18,b19")
    p.add_argument("--verilator-dir", default=os.path.join(tempfile.gettempdir(), "quillet-bench-verilator"),
                   help="where models are built and kept for the next run")
    p.add_argument("--verilator-timeout", type=float, default=1200, help="wall seconds allowed for one build")
    p.add_argument("--plot", help="draw the figures into this PNG file")
    args = p.parse_args()
    have = {"abc": ensure_abc(), "vvp": bool(shutil.which("iverilog") and shutil.which("vvp")),
            "verilator": bool(shutil.which("verilator"))}
    q = os.path.abspath(args.quillet_run)
    timeout = max(args.budget * 4, 60)

    rows = []
    with tempfile.TemporaryDirectory(prefix="quillet-speed-") as work:
        trace = os.path.join(work, "trace.log")
        for name in args.circuits.split(","):
            rows.append(measure_circuit(name, args, q, trace, work, have, timeout))
            print_row(rows[-1])
    print()
    print_tables(rows)
    if args.plot:
        plot(rows, args.plot)
    return 0


if __name__ == "__main__":
    sys.exit(main())
