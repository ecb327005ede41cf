#!/usr/bin/env python3
"""Turns a BLIF circuit into a structural Verilog test bench for Icarus Verilog.

Every .names block becomes a continuous assignment (a sum of products for a
cover of rows ending in 1 or "-", its complement for a cover of rows ending
in 0), every .latch a register with its initial value, loaded on a rising
clock. The bench reads one input vector per cycle from a $readmemb file,
prints the outputs once they have settled, then clocks the registers.

Signals are renamed w0, w1, ... so that BLIF names (which may hold "@" or
be Verilog keywords) need no escaping. Written for this project's
differential test; it knows BLIF, not the simulator under test.
"""
import sys


class Blif:
    def __init__(self):
        self.model = ""
        self.inputs = []
        self.outputs = []
        self.latches = []   # (next, register, init)
        self.blocks = []    # (names, rows): rows are (input part, output char or None)


def logical_lines(text):
    """Lines with comments removed and backslash continuations joined."""
    pending = ""
    for raw in text.split("\n"):
        line = raw.split("#", 1)[0].rstrip("\r")
        if line.rstrip().endswith("\\"):
            pending += line.rstrip()[:-1] + " "
            continue
        line = pending + line
        pending = ""
        if line.strip():
            yield line
    if pending.strip():
        yield pending


def parse_blif(text):
    b = Blif()
    block = None
    for line in logical_lines(text):
        words = line.split()
        head = words[0]
        if head.startswith("."):
            block = None
            if head == ".model":
                b.model = words[1] if len(words) > 1 else ""
            elif head == ".inputs":
                b.inputs += words[1:]
            elif head == ".outputs":
                b.outputs += words[1:]
            elif head == ".latch":
                b.latches.append((words[1], words[2], words[3] if len(words) > 3 else "0"))
            elif head == ".names":
                block = (words[1:], [])
                b.blocks.append(block)
            elif head == ".end":
                pass
            else:
                raise ValueError("unsupported directive " + head)
        else:
            if block is None:
                raise ValueError("cover row outside a .names block: " + line)
            values = "".join(words)
            n = len(block[0])
            if len(values) > n:
                raise ValueError("row wider than its block: " + line)
            if len(values) == n:
                block[1].append((values[:n - 1], values[n - 1]))
            else:
                block[1].append((values, None))
    return b


def register_updates(b, ident):
    """The always block that loads every register at the clock's rising
    edge (none for a circuit without registers)."""
    if not b.latches:
        return []
    return (["  always @(posedge clk) begin"] +
            ["    %s <= %s;" % (ident[reg], ident[nxt]) for nxt, reg, _ in b.latches] + ["  end"])


def cover_expression(inputs, rows, ident):
    """The Verilog expression of one cover over the given input names."""
    if not rows:
        return "1'b0"
    off = [r for r in rows if r[1] == "0"]
    on = [r for r in rows if r[1] != "0"]
    if off and on:
        raise ValueError("a cover mixing rows ending in 0 and in 1")
    products = []
    for part, _ in rows:
        literals = []
        for i, v in enumerate(part):
            if v == "1":
                literals.append(ident[inputs[i]])
            elif v == "0":
                literals.append("~" + ident[inputs[i]])
        products.append("(" + " & ".join(literals) + ")" if literals else "1'b1")
    total = " | ".join(products)
    return "~(" + total + ")" if off else total


def to_testbench(b, input_order, output_order, cycles, memory_file, random_inputs=False, unknown=()):
    """The bench; with random_inputs, the inputs come from $random every cycle
    and the number of cycles from the plusarg +cycles=N (memory_file unused).
    The registers named in unknown start at x instead of their value."""
    names = []
    ident = {}

    def known(name):
        if name not in ident:
            ident[name] = "w%d" % len(names)
            names.append(name)
        return ident[name]

    for n in input_order + output_order:
        known(n)
    for nxt, reg, _ in b.latches:
        known(nxt)
        known(reg)
    for vars_, _ in b.blocks:
        for n in vars_:
            known(n)

    registers = {reg: init for _, reg, init in b.latches}
    inputs = set(input_order)
    out = ["`timescale 1ns/1ns", "module tb;", "  reg clk = 1'b0;", "  integer k;"]
    width = 0 if random_inputs else len(input_order)
    if random_inputs:
        out.append("  integer cycles;")
    if width:
        out.append("  reg [%d:0] vectors [0:%d];" % (width - 1, max(cycles - 1, 0)))
    for n in names:
        if n in inputs:
            out.append("  reg %s;" % ident[n])
        elif n in registers and n in unknown:
            out.append("  reg %s;" % ident[n])
        elif n in registers:
            out.append("  reg %s = 1'b%s;" % (ident[n], "1" if registers[n] == "1" else "0"))
        else:
            out.append("  wire %s;" % ident[n])
    for vars_, rows in b.blocks:
        target = vars_[-1]
        out.append("  assign %s = %s;" % (ident[target], cover_expression(vars_[:-1], rows, ident)))
    out.extend(register_updates(b, ident))
    out.append("  initial begin")
    if width:
        out.append('    $readmemb("%s", vectors);' % memory_file)
    if random_inputs:
        out.append('    if (!$value$plusargs("cycles=%d", cycles)) cycles = 0;')
        out.append("    for (k = 0; k < cycles; k = k + 1) begin")
        for n in input_order:
            out.append("      %s = $random;" % ident[n])
    else:
        out.append("    for (k = 0; k < %d; k = k + 1) begin" % cycles)
    if width:
        out.append("      {%s} = vectors[k];" % ", ".join(ident[n] for n in input_order))
    if output_order:
        out.append('      #1 $display("%%b", {%s});' % ", ".join(ident[n] for n in output_order))
    else:
        out.append('      #1 $display("");')
    out.append("      clk = 1'b1;")
    out.append("      #1 clk = 1'b0;")
    out.append("    end")
    out.append("    $finish;")
    out.append("  end")
    out.append("endmodule")
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: blif2verilog.py CIRCUIT.blif CYCLES MEMORY-FILE > bench.v")
    with open(sys.argv[1]) as f:
        circuit = parse_blif(f.read())
    sys.stdout.write(to_testbench(circuit, sorted(circuit.inputs), sorted(circuit.outputs),
                                  int(sys.argv[2]), sys.argv[3]))
