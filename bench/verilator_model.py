"""A compiled model of a BLIF circuit, or of the RTL a BLIF circuit was
imported from, built with Verilator, driven by random inputs, for
bench/run_speed.py.

The circuit becomes a Verilog module with the same cover expressions as the
differential test's bench (tests/app/run/diff/blif2verilog.py): one continuous
assignment per .names block, one register per .latch with its initial value,
loaded on a rising clock. The inputs arrive packed in one vector `in_bits`
(sorted by name, byte by byte, as quillet-run orders them), the outputs
leave in `out_bits` in the same order.

The harness draws the inputs exactly as `quillet-run --random N --seed S`
does (splitmix64, one 64-bit word per 64 inputs, lowest bit first) and prints
one line per cycle in the same shape ("0 1 1 ..."), so that both programs do
the same work per cycle and their first lines can be compared.

An RTL design (build_rtl) is compiled as it is, its top module renamed Vtop
for the harness; the harness maps the imported circuit's bit names to the
ports (din_3_ is bit 3 of port din, rst the one-bit port rst), drawing and
printing them in the imported circuit's order.
"""
import os
import re
import subprocess
import sys
import time

import blif2verilog

HARNESS = r"""// Random inputs every cycle, one output line per cycle.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "Vtop.h"
#include "verilated.h"

static std::uint64_t state;
static std::uint64_t next_word() {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

int main(int argc, char** argv) {
  const long long cycles = argc > 1 ? std::atoll(argv[1]) : 0;
  state = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  Verilated::commandArgs(1, argv);
  Vtop* top = new Vtop;
  top->clk = 0;
  top->eval();
  std::string line(@LINE@, ' ');
  line.back() = '\n';
  for (long long r = 0; r < cycles; ++r) {
@SET@
    top->eval();
@GET@
    std::fwrite(line.data(), 1, line.size(), stdout);
    top->clk = 1;
    top->eval();
    top->clk = 0;
  }
  std::fflush(stdout);
  top->final();
  delete top;
  return 0;
}
"""


def to_module(b):
    """The circuit as a synthesisable module `top` with ports clk, in_bits, out_bits."""
    ident = {}
    for vars_, _ in b.blocks:
        for n in vars_:
            ident.setdefault(n, "w%d" % len(ident))
    for n in b.inputs + b.outputs:
        ident.setdefault(n, "w%d" % len(ident))
    for nxt, reg, _ in b.latches:
        ident.setdefault(nxt, "w%d" % len(ident))
        ident.setdefault(reg, "w%d" % len(ident))
    ni, no = len(b.inputs), len(b.outputs)
    ports = ["clk"] + (["in_bits"] if ni else []) + (["out_bits"] if no else [])
    out = ["module top(%s);" % ", ".join(ports), "  input clk;"]
    if ni:
        out.append("  input [%d:0] in_bits;" % (ni - 1))
    if no:
        out.append("  output [%d:0] out_bits;" % (no - 1))
    registers = {reg: init for _, reg, init in b.latches}
    inputs = set(b.inputs)
    for n, w in ident.items():
        if n in registers:
            out.append("  reg %s = 1'b%s;" % (w, "1" if registers[n] == "1" else "0"))
        else:
            out.append("  wire %s;" % w)
    for i, n in enumerate(sorted(b.inputs)):
        out.append("  assign %s = in_bits[%d];" % (ident[n], i))
    for i, n in enumerate(sorted(b.outputs)):
        out.append("  assign out_bits[%d] = %s;" % (i, ident[n]))
    for vars_, rows in b.blocks:
        if vars_[-1] in inputs:
            continue
        out.append("  assign %s = %s;" % (ident[vars_[-1]], blif2verilog.cover_expression(vars_[:-1], rows, ident)))
    out.extend(blif2verilog.register_updates(b, ident))
    out.append("endmodule")
    return "\n".join(out) + "\n"


def to_harness(ni, no):
    """The C++ main: Verilator keeps ports up to 64 bits in one integer and
    wider ones as arrays of 32-bit words."""
    set_lines, get_lines = [], []
    if ni > 64:
        for k in range((ni + 63) // 64):
            set_lines.append("    { const std::uint64_t w = next_word();")
            set_lines.append("      top->in_bits[%d] = static_cast<std::uint32_t>(w);" % (2 * k))
            if 2 * k + 1 < (ni + 31) // 32:
                set_lines.append("      top->in_bits[%d] = static_cast<std::uint32_t>(w >> 32);" % (2 * k + 1))
            set_lines.append("    }")
    elif ni:
        mask = "~0ULL" if ni == 64 else "((1ULL << %d) - 1)" % ni
        set_lines.append("    top->in_bits = next_word() & %s;" % mask)
    if no > 64:
        get_lines.append("    for (int i = 0; i < %d; ++i) line[2 * i] = '0' + ((top->out_bits[i >> 5] >> (i & 31)) & 1);"
                         % no)
    elif no:
        get_lines.append("    { const std::uint64_t o = top->out_bits;")
        get_lines.append("      for (int i = 0; i < %d; ++i) line[2 * i] = '0' + ((o >> i) & 1); }" % no)
    return (HARNESS.replace("@LINE@", str(max(2 * no, 1)))
            .replace("@SET@", "\n".join(set_lines)).replace("@GET@", "\n".join(get_lines)))


def port_bit(name):
    """(port, bit) of an imported bit name: din_3_ is bit 3 of din; a name
    without an index is a one-bit port (bit None)."""
    m = re.fullmatch(r"(.+)_(\d+)_", name)
    return (m.group(1), int(m.group(2))) if m else (name, None)


def to_rtl_harness(inputs, outputs):
    """The C++ main for an RTL top whose ports carry the imported circuit's
    inputs and outputs (both in quillet-run's order, sorted by name); ports
    up to 64 bits wide."""
    set_lines = ["    static unsigned char in[%d];" % max(len(inputs), 1),
                 "    { std::uint64_t w = 0;",
                 "      for (int k = 0; k < %d; ++k) {" % len(inputs),
                 "        if (k % 64 == 0) w = next_word();",
                 "        in[k] = static_cast<unsigned char>(w & 1); w >>= 1; } }"]
    ports = {}
    for i, n in enumerate(inputs):
        port, bit = port_bit(n)
        ports.setdefault(port, []).append((bit, i))
    for port, bits in ports.items():
        if any(bit is not None and bit >= 64 for bit, _ in bits):
            raise ValueError("port %s is wider than 64 bits" % port)
        terms = ["(std::uint64_t(in[%d]) << %d)" % (i, bit or 0) for bit, i in bits]
        set_lines.append("    top->%s = %s;" % (port, " | ".join(terms)))
    get_lines = []
    for i, n in enumerate(outputs):
        port, bit = port_bit(n)
        get_lines.append("    line[%d] = '0' + ((std::uint64_t(top->%s) >> %d) & 1);" % (2 * i, port, bit or 0))
    return (HARNESS.replace("@LINE@", str(max(2 * len(outputs), 1)))
            .replace("@SET@", "\n".join(set_lines)).replace("@GET@", "\n".join(get_lines)))


def build(blif_file, work, timeout):
    """Writes the module and harness under work and builds them the usual way
    for speed (verilator -O3, C++ at -O2). Returns (program, CPU seconds of
    the whole build with its compilers, wall seconds), program None when the
    build took longer than timeout wall seconds. A model already built in
    work from the same sources is reused with the times of its build, which
    lets a rerun skip the minutes of compiling."""
    with open(blif_file) as fh:
        b = blif2verilog.parse_blif(fh.read())
    sources = {"top.v": to_module(b), "harness.cpp": to_harness(len(b.inputs), len(b.outputs))}
    return build_sources(sources, "top", work, timeout, blif_file)


def io_names(blif_file):
    """The .inputs and .outputs names of a BLIF file, read up to the first
    other command. A continued line followed by a command ends there
    (quillet-import may end its .outputs list with a backslash)."""
    names = {".inputs": [], ".outputs": []}
    current = None
    with open(blif_file) as fh:
        for raw in fh:
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.rstrip("\\").split()
            if line.startswith("."):
                if words[0] not in names:
                    if names[".inputs"] or names[".outputs"]:
                        break
                    current = None
                    continue
                current = words[0]
                words = words[1:]
            if current is not None:
                names[current].extend(words)
            if not line.endswith("\\"):
                current = None
    return names[".inputs"], names[".outputs"]


def build_rtl(rtl_file, top, blif_file, work, timeout):
    """build() for the RTL design rtl_file (module top) that blif_file was
    imported from: the harness drives and prints the ports bit by bit in the
    order of the imported circuit's inputs and outputs."""
    inputs, outputs = io_names(blif_file)
    with open(rtl_file) as fh:
        rtl = fh.read()
    sources = {"top.v": rtl, "harness.cpp": to_rtl_harness(sorted(inputs), sorted(outputs))}
    return build_sources(sources, top, work, timeout, rtl_file)


def building_elsewhere(work):
    """Whether another process runs verilator on work's objects (another
    run of the benchmarks sharing the folder)."""
    mdir = os.path.join(work, "obj").encode()
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) == os.getpid():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                words = f.read().split(b"\0")
        except OSError:
            continue
        if words and os.path.basename(words[0]).startswith(b"verilator") and mdir in words:
            return True
    return False


def build_sources(sources, top, work, timeout, origin):
    """Builds top.v and harness.cpp of sources (module top) in work; see build().
    A build of another run in work is waited for first: it may be this one."""
    if building_elsewhere(work):
        print("waiting for another build in %s ..." % work, file=sys.stderr, flush=True)
        while building_elsewhere(work):
            time.sleep(5)
        time.sleep(2)
    program = os.path.join(work, "model")
    record = os.path.join(work, "build-times")
    if os.path.exists(program) and os.path.exists(record) and all(
            os.path.exists(os.path.join(work, n)) and open(os.path.join(work, n)).read() == text
            for n, text in sources.items()):
        with open(record) as f:
            cpu, wall = (float(x) for x in f.read().split())
        return program, cpu, wall
    os.makedirs(work, exist_ok=True)
    for n in [program, record]:
        if os.path.exists(n):
            os.remove(n)
    for n, text in sources.items():
        with open(os.path.join(work, n), "w") as f:
            f.write(text)
    cmd = ["verilator", "--cc", "--exe", "--build", "-O3", "--x-assign", "fast", "--x-initial", "fast",
           "--noassert", "-Wno-fatal", "-Wno-lint", "-Wno-style", "--top-module", top, "--prefix", "Vtop",
           "-CFLAGS", "-O2", "-MAKEFLAGS", "OPT_FAST=-O2 OPT_SLOW=-O2 OPT_GLOBAL=-O2 -j2",
           "--Mdir", os.path.join(work, "obj"), "-o", program,
           "top.v", "harness.cpp"]
    start = time.monotonic()
    with open(os.path.join(work, "build.log"), "w") as log:
        p = subprocess.Popen(cmd, cwd=work, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        while True:
            pid, status, usage = os.wait4(p.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() - start > timeout:
                os.killpg(p.pid, 9)
                os.wait4(p.pid, 0)
                return None, None, time.monotonic() - start
            time.sleep(0.2)
    wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("verilator failed on %s, see %s" % (origin, os.path.join(work, "build.log")))
    cpu = usage.ru_utime + usage.ru_stime
    with open(record, "w") as f:
        f.write("%f %f\n" % (cpu, wall))
    return program, cpu, wall
