#!/usr/bin/env python3
"""Speed and memory of quillet-run against a Verilator compiled model,
berkeley-abc and Icarus Verilog (vvp).

The circuits (default: s38584 b18 b19 hyp from the shared benchmark folder,
and fifo4096) are BLIF files, except fifo4096: the 4096-byte FIFO of
bench/fifo/fifo4096.v, a memory-heavy design of our own, imported with
quillet-import (--quillet-import, default beside quillet-run). The import
takes minutes: the imported circuit is kept in --verilator-dir under a hash
of the RTL, of the quillet-import binary and of yosys' version, so that it
is imported again only when one of them changed; its wall time is recorded
and reported. For it, the Verilator model and vvp run the RTL itself.

For each circuit it measures, in one run and on the same files, the
programs taking turns (CPU seconds of the measured process, user + system,
children included, through GNU time; --repeat rounds, medians with the
spread between rounds):
  - load: quillet-run CIRCUIT --random 0 (read with the trace log, checks,
    up to the first reaction) against berkeley-abc -c "read_blif F; strash",
    with the peak resident memory of each (ru_maxrss from wait4);
  - reactions per second: N / (t(N) - t(0)) for quillet-run --random N,
    with its generated machine code and without (QUILLET_NO_MACHINE_CODE=1),
    the Verilator model (bench/verilator_model.py: the circuit as Verilog,
    or the RTL, inputs drawn as --random draws them, one output line per
    cycle), berkeley-abc -c "read_blif F; cycle -F N", and vvp on the
    differential test's bench with random inputs (for fifo4096, the RTL
    with a bench drawing every port from $random). N is first grown until a
    run takes about --budget/3 seconds;
  - the Verilator model's build (verilator -O3, C++ -O2) once, outside the
    timing, with a wall-clock limit (--verilator-timeout); built models are
    kept in --verilator-dir and reused with their recorded build times when
    the Verilog is unchanged;
  - the number of cycles at which quillet-run's total time (load included)
    equals the model's (build included);
  - that quillet-run with and without machine code and the model print the
    same first 100 output lines (vvp's lines have another shape and, for
    the FIFO, other inputs: not compared);
  - with --automaton-bench (build/bench/automaton_circuits_bench of the same
    build tree), the machine code's generation on each circuit: its
    BM_Code (QUILLET_BENCH_CIRCUIT=FILE, --benchmark_format=json) once per
    round, generation ms, per 100,000 equations, the code's size, and the
    load plus the generation. A reaction generates the code only once a
    good part of the circuit moves, and no code at all where it would pass
    its size limit: "none" then, and both quillet columns run the same.
Then prints the ratios of the speed targets: reactions at least Verilator's
(s38584, b18, b19); load at most half of ABC's read_blif; strash (b18, b19,
hyp); peak memory at most ABC's (b19, hyp). With --plot FILE.png, draws
reactions per second and load time per circuit, one bar per tool, log scale.

usage: bench/run_speed.py --quillet-run build-rel/app/quillet-run
                          [--quillet-import build-rel/app/quillet-import]
                          [--automaton-bench build-rel/bench/automaton_circuits_bench]
                          [--circuits s38584,b18,fifo4096] [--budget SECONDS]
                          [--repeat 3] [--plot docs/bench.png]
"""
import argparse
import hashlib
import json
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

# Designs of our own measured from their RTL: the file, its top module and
# the vvp bench driving it with $random, one output line per cycle.
FIFO_BENCH = """module bench;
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
RTL = {"fifo4096": (os.path.join(HERE, "fifo", "fifo4096.v"), "fifo4096", FIFO_BENCH)}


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
        if n >= 10_000_000 and (t - t0 < budget / 100 or n >= 10_000_000_000):
            # No measurable work per cycle (ABC's cycle on a circuit without
            # latches); a model doing tens of millions of cycles a second
            # (Verilator on the FIFO's RTL) goes on growing.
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


def file_hash(h, path):
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)


def imported(name, args):
    """The BLIF file of an RTL design imported with quillet-import, kept in
    --verilator-dir/NAME under a hash of the RTL, the importer and yosys'
    version; imported (minutes) when missing. Returns (file, wall seconds
    the import took, whether it was kept from an earlier run); file None
    when there is no importer."""
    rtl, top, _ = RTL[name]
    importer = os.path.abspath(args.quillet_import)
    if not os.path.exists(importer):
        print("%-8s no quillet-import at %s: skipped" % (name, importer), file=sys.stderr)
        return None, None, False
    h = hashlib.sha256()
    file_hash(h, rtl)
    file_hash(h, importer)
    yosys = shutil.which("yosys")
    if yosys:
        h.update(subprocess.run([yosys, "-V"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout)
    work = os.path.join(args.verilator_dir, name)
    os.makedirs(work, exist_ok=True)
    key = h.hexdigest()[:16]
    blif = os.path.join(work, "imported-%s.blif" % key)
    record = blif[:-len(".blif")] + ".time"
    if os.path.exists(blif) and os.path.exists(record):
        with open(record) as f:
            return blif, float(f.read()), True
    for old in os.listdir(work):
        if old.startswith("imported-"):
            os.remove(os.path.join(work, old))
    print("%-8s importing %s with quillet-import (minutes) ..." % (name, os.path.basename(rtl)),
          file=sys.stderr, flush=True)
    partial = blif + ".partial"
    start = time.monotonic()
    subprocess.run([importer, rtl, "--top", top, "--no-map", "-o", partial], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.monotonic() - start
    os.replace(partial, blif)
    with open(record + ".partial", "w") as f:
        f.write("%f\n" % wall)
    os.replace(record + ".partial", record)
    return blif, wall, False


def for_abc(f, work):
    """f, or a copy that ABC reads as quillet does where a backslash-continued
    line is followed by a command (quillet-import may end .outputs so)."""
    with open(f) as src:
        text = src.read()
    fixed = text.replace("\\\n.", "\n.")
    if fixed == text:
        return f
    copy = os.path.join(work, "abc-" + os.path.basename(f))
    with open(copy, "w") as dst:
        dst.write(fixed)
    return copy


def quillet_command(q, f, trace, code):
    """quillet-run --random N, with its generated machine code or without."""
    setting = ["-u", "QUILLET_NO_MACHINE_CODE"] if code else ["QUILLET_NO_MACHINE_CODE=1"]
    return lambda n: ["env"] + setting + [q, f, "--random", str(n), "--trace", trace]


NO_CODE = "quillet, no machine code"


def tools_for(name, f, args, q, trace, work, have):
    """The reaction commands of every tool that measures this circuit, each a
    function of the cycle count, and the Verilator build figures."""
    tools = {"quillet": (quillet_command(q, f, trace, True), 10),
             NO_CODE: (quillet_command(q, f, trace, False), 10)}
    info = {}
    if have["verilator"] and name in args.verilator_circuits.split(","):
        print("%-8s building the Verilator model ..." % name, file=sys.stderr, flush=True)
        if name in RTL:
            model, cpu, wall = verilator_model.build_rtl(RTL[name][0], RTL[name][1], f,
                                                         os.path.join(args.verilator_dir, name),
                                                         args.verilator_timeout)
        else:
            model, cpu, wall = verilator_model.build(f, os.path.join(args.verilator_dir, name),
                                                     args.verilator_timeout)
        info["v_build"], info["v_build_wall"] = cpu, wall
        if model:
            tools["Verilator"] = (lambda n: [model, str(n), "1"], 100)
            lines = [subprocess.run(tools[t][0](CHECKED_LINES), stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL).stdout for t in ["quillet", NO_CODE, "Verilator"]]
            info["v_same"] = lines[0] == lines[1] == lines[2] and lines[0].count(b"\n") == CHECKED_LINES
    if have["abc"]:
        abc_file = for_abc(f, work)
        tools["ABC cycle"] = (lambda n: ["berkeley-abc", "-c", "read_blif %s; cycle -F %d" % (abc_file, n)], 10)
    if have["vvp"] and name in args.vvp_circuits.split(","):
        base = os.path.join(work, name)
        with open(base + ".v", "w") as v:
            if name in RTL:
                v.write(RTL[name][2])
                sources = [RTL[name][0], base + ".v"]
            else:
                with open(f) as fh:
                    blif = blif2verilog.parse_blif(fh.read())
                v.write(blif2verilog.to_testbench(blif, sorted(blif.inputs), sorted(blif.outputs), 0, "",
                                                  random_inputs=True))
                sources = [base + ".v"]
        info["vvp_compile"] = timed(["iverilog", "-o", base + ".vvp"] + sources, 3600)
        tools["vvp"] = (lambda n: ["vvp", "-n", base + ".vvp", "+cycles=%d" % n], 5)
    return tools, info


def code_generation(bench, f, timeout):
    """The counters of the automaton benchmark's BM_Code on the circuit file
    f (equations, walked, code_kB and code_ms where code was generated);
    None when it failed or timed out."""
    env = dict(os.environ, QUILLET_BENCH_CIRCUIT=f)
    env.pop("QUILLET_NO_MACHINE_CODE", None)
    try:
        p = subprocess.run([bench, "--benchmark_filter=^BM_Code/", "--benchmark_format=json"], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout)
        runs = json.loads(p.stdout)["benchmarks"]
    except (subprocess.TimeoutExpired, ValueError, KeyError):
        return None
    return runs[0] if runs and "error_message" not in runs[0] else None


def measure_circuit(name, args, q, trace, work, have, timeout):
    row = {"circuit": name}
    if name in RTL:
        f, row["import_wall"], row["import_kept"] = imported(name, args)
        if f is None:
            return None
    else:
        f = os.path.join(args.bench, name + ".blif")
    tools, info = tools_for(name, f, args, q, trace, work, have)
    row.update(info)

    # Loads and peaks, quillet and ABC in turns.
    loads = {"quillet": [q, f, "--random", "0", "--trace", trace]}
    if have["abc"]:
        loads["ABC"] = ["berkeley-abc", "-c", "read_blif %s; strash" % for_abc(f, work)]
    row["load"] = {t: Series() for t in loads}
    row["peak"] = {t: Series() for t in loads}
    for _ in range(args.repeat):
        for t, cmd in loads.items():
            m = measure(cmd, timeout)
            if m:
                row["load"][t].add(m[0])
                row["peak"][t].add(m[1] / 1024)

    # The machine code's generation, once per round.
    row["code_ms"], row["code_kB"] = Series(), Series()
    if args.automaton_bench:
        for _ in range(args.repeat):
            g = code_generation(os.path.abspath(args.automaton_bench), f, timeout)
            if g is None:
                continue
            row["equations"], row["walked"] = g.get("equations"), g.get("walked")
            row["code_ms"].add(g.get("code_ms"))
            row["code_kB"].add(g.get("code_kB"))
        row["generation_run"] = row.get("equations") is not None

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
    print("%-8s load: %s  reactions: %s  Verilator build %ss  code %sms" % (
        r["circuit"], loads, rates, fmt(r.get("v_build")), fmt(r["code_ms"].mid())), file=sys.stderr, flush=True)


def print_tables(rows):
    def get(r, kind, tool):
        return r[kind].get(tool, Series())

    print("Reactions per CPU second, median (least–most) of the rounds; quillet with its generated machine code "
          "and without (QUILLET_NO_MACHINE_CODE=1)")
    print("| circuit | quillet | quillet, no machine code | Verilator | vvp | ABC cycle |")
    print("|---|---:|---:|---:|---:|---:|")
    for r in rows:
        print("| %s | %s | %s | %s | %s | %s |" % (
            r["circuit"], get(r, "rate", "quillet").spread(), get(r, "rate", NO_CODE).spread(),
            get(r, "rate", "Verilator").spread(), get(r, "rate", "vvp").spread(),
            get(r, "rate", "ABC cycle").spread()))
    print()
    print("Ratios of the reactions per second, round by round (no code: quillet without machine code)")
    print("| circuit | quillet/Verilator | no code/Verilator | quillet/vvp | no code/vvp | quillet/ABC "
          "| quillet/no code |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        q, nc = get(r, "rate", "quillet"), get(r, "rate", NO_CODE)
        v, vvp = get(r, "rate", "Verilator"), get(r, "rate", "vvp")
        print("| %s | %s | %s | %s | %s | %s | %s |" % (
            r["circuit"], ratio_series(q, v).spread("x"), ratio_series(nc, v).spread("x"),
            ratio_series(q, vvp).spread("x"), ratio_series(nc, vvp).spread("x"),
            ratio_series(q, get(r, "rate", "ABC cycle")).spread("x"), ratio_series(q, nc).spread("x")))
    print()
    print("Verilator model: build, same first %d lines (quillet with and without machine code, model), "
          "break-even cycles (quillet, load included, against the model, build included)" % CHECKED_LINES)
    print("| circuit | Verilator build CPU s (wall) | same first %d lines | break-even cycles |" % CHECKED_LINES)
    print("|---|---:|:-:|---:|")
    for r in rows:
        be = r.get("breakeven")
        print("| %s | %s | %s | %s |" % (
            r["circuit"],
            "-" if r.get("v_build_wall") is None else
            ("not built in %.0f s" % r["v_build_wall"] if r.get("v_build") is None
             else "%s (%s)" % (fmt(r["v_build"]), fmt(r["v_build_wall"]))),
            {True: "yes", False: "NO", None: "-"}[r.get("v_same")],
            "-" if be is None else ("never" if be == float("inf") else "%.3g" % be)))
    if any(r.get("generation_run") for r in rows):
        print()
        print("Machine code generation (automaton_circuits_bench BM_Code, thread CPU ms; none: the program gets "
              "no code, too large) and load (quillet-run --random 0, CPU s)")
        print("| circuit | equations | code kB | generation ms | ms per 100,000 equations | load s "
              "| load + generation s |")
        print("|---|---:|---:|---:|---:|---:|---:|")
        for r in rows:
            if not r.get("generation_run"):
                continue
            ms, load = r["code_ms"], get(r, "load", "quillet")
            eq = r["equations"]
            per = Series()
            per.values = [m * 100000 / eq for m in ms.values] if eq else []
            total = Series()
            total.values = [l + m / 1000 for l, m in zip(load.values, ms.values)]
            none = "none" if r.get("walked") else "not tried"
            print("| %s | %d | %s | %s | %s | %s | %s |" % (
                r["circuit"], eq, r["code_kB"].spread() if ms.values else none,
                ms.spread() if ms.values else none, per.spread() if ms.values else none,
                load.spread(), total.spread() if ms.values else load.spread()))
    imports = [r for r in rows if r.get("import_wall") is not None]
    if imports:
        print()
        for r in imports:
            print("%s: imported by quillet-import in %.0f s (wall)%s" % (
                r["circuit"], r["import_wall"], ", kept from an earlier run" if r["import_kept"] else ""))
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
    panels = [("reactions per CPU second", "rate", ["quillet", NO_CODE, "Verilator", "ABC cycle", "vvp"]),
              ("load CPU seconds (Verilator: model build)", "load", ["quillet", "ABC", "Verilator build"])]
    # One colour per program in both panels.
    colours = {"quillet": "C0", NO_CODE: "#9ecae1", "Verilator": "C1", "Verilator build": "C1", "ABC cycle": "C2",
               "ABC": "C2", "vvp": "C3"}
    labels = {"ABC": "ABC read_blif; strash", "Verilator build": "Verilator build"}
    fig, axes = plt.subplots(1, 2, figsize=(13, 4.5))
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
    p.add_argument("--quillet-import", help="imports fifo4096 (default: beside quillet-run)")
    p.add_argument("--automaton-bench", help="automaton_circuits_bench of the same build, for the machine code's "
                   "generation time")
    p.add_argument("--circuits", default="s38584,b18,b19,hyp,fifo4096")
    p.add_argument("--bench", default=BENCH)
    p.add_argument("--repeat", type=int, default=3)
    p.add_argument("--budget", type=float, default=30, help="seconds per rate measurement, about")
    p.add_argument("--vvp-circuits", default="s38584,b18,b19,fifo4096",
                   help="circuits measured with vvp (hyp takes minutes per cycle there)")
    p.add_argument("--verilator-circuits", default="s38584,b18,b19,fifo4096")
    p.add_argument("--verilator-dir", default=os.path.join(tempfile.gettempdir(), "quillet-bench-verilator"),
                   help="where models and imported designs are built and kept for the next run")
    p.add_argument("--verilator-timeout", type=float, default=1200, help="wall seconds allowed for one build")
    p.add_argument("--plot", help="draw the figures into this PNG file")
    args = p.parse_args()
    have = {"abc": ensure_abc(), "vvp": bool(shutil.which("iverilog") and shutil.which("vvp")),
            "verilator": bool(shutil.which("verilator"))}
    q = os.path.abspath(args.quillet_run)
    if args.quillet_import is None:
        args.quillet_import = os.path.join(os.path.dirname(q), "quillet-import")
    timeout = max(args.budget * 4, 60)

    rows = []
    with tempfile.TemporaryDirectory(prefix="quillet-speed-") as work:
        trace = os.path.join(work, "trace.log")
        for name in args.circuits.split(","):
            row = measure_circuit(name, args, q, trace, work, have, timeout)
            if row is not None:
                rows.append(row)
                print_row(row)
    print()
    print_tables(rows)
    if args.plot:
        plot(rows, args.plot)
    return 0


if __name__ == "__main__":
    sys.exit(main())
