#!/usr/bin/env python3
"""quillet-run with its vectors typed at a terminal: standard input on a
pseudo-terminal says once, on standard error, that the vectors are read
there and how to end them; the same run with standard input from a pipe,
or with random inputs at the terminal, says nothing of it."""
import os
import pty
import subprocess
import sys
import tempfile

NOTICE = ("quillet-run: reading input vectors from the terminal, one reaction per line "
          "(quillet-run --help shows the format); Ctrl-D at the start of a line ends them\n")

COUNTER = """.model counter
.inputs en
.outputs q0 carry
.latch n0 r0 0
.names en r0 n0
10 1
01 1
.names r0 q0
1 1
.names en r0 carry
11 1
.end
"""


def run(program, args, typed, terminal):
    """Runs with standard input on a pseudo-terminal (typed written there,
    then Ctrl-D) or from a pipe; returns status, standard output and error."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        if terminal:
            master, slave = pty.openpty()
            proc = subprocess.Popen([program] + args, stdin=slave, stdout=out, stderr=err)
            os.close(slave)
            for line in typed:
                os.write(master, line.encode() + b"\n")
            os.write(master, b"\x04")
            status = proc.wait(timeout=120)
            os.close(master)
        else:
            proc = subprocess.Popen([program] + args, stdin=subprocess.PIPE, stdout=out, stderr=err)
            proc.communicate("".join(line + "\n" for line in typed).encode(), timeout=120)
            status = proc.returncode
        out.seek(0)
        err.seek(0)
        return status, out.read().decode(), err.read().decode()


def main():
    program = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        circuit = os.path.join(folder, "counter.blif")
        with open(circuit, "w") as f:
            f.write(COUNTER)
        cases = [
            # what, arguments, typed lines, on a terminal, expected error
            ("terminal", [circuit, "--quiet"], ["1", "1"], True, NOTICE),
            ("terminal, --vectors -", [circuit, "--quiet", "--vectors", "-"], ["1"], True, NOTICE),
            ("pipe", [circuit, "--quiet"], ["1", "1"], False, ""),
            ("terminal, random inputs", [circuit, "--quiet", "--random", "2"], [], True, ""),
        ]
        for what, args, typed, terminal, expected in cases:
            status, out, err = run(program, args, typed, terminal)
            lines = out.count("\n")
            want_lines = len(typed) if typed else 2
            if status != 0 or err != expected or lines != want_lines:
                failures.append("%s: status %d, %d lines, error %r" % (what, status, lines, err))
            else:
                print("ok - " + what)
    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
