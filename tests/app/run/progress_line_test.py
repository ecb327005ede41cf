#!/usr/bin/env python3
"""The progress line of quillet-run on a terminal: standard error on a
pseudo-terminal and standard output to a file. A run long enough shows
"reaction N of M, R per second, T left" redrawn in place and erases it at
the end; the output file holds exactly the reaction lines; a short run and
a run whose standard error is a file show nothing."""
import os
import pty
import subprocess
import sys
import tempfile
import time


def chain(n):
    text = ".model chain\n.inputs a\n.outputs y\n.latch g%d r 0\n.names a r g0\n11 1\n00 1\n" % n
    for i in range(1, n + 1):
        text += ".names g%d a g%d\n10 1\n01 1\n" % (i - 1, i)
    return text + ".names g%d y\n1 1\n.end\n" % n


def run_on_terminal(program, args, out_path):
    """Runs with standard error on a pseudo-terminal; returns what the
    terminal received and the seconds the run took."""
    master, slave = pty.openpty()
    with open(out_path, "wb") as out:
        start = time.monotonic()
        proc = subprocess.Popen([program] + args, stdin=subprocess.DEVNULL, stdout=out, stderr=slave)
        os.close(slave)
        received = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            received += chunk
        status = proc.wait()
        elapsed = time.monotonic() - start
    os.close(master)
    return status, received.decode(), elapsed


def main():
    program = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        circuit = os.path.join(folder, "chain.blif")
        with open(circuit, "w") as f:
            f.write(chain(2000))
        out = os.path.join(folder, "out.txt")
        common = [circuit, "--quiet", "--trace", os.path.join(folder, "t.log")]

        # A short run: nothing on the terminal.
        status, received, _ = run_on_terminal(program, common + ["--random", "10"], out)
        if status != 0 or received != "":
            failures.append("short run: status %d, terminal %r" % (status, received))

        # Longer and longer runs until one takes well over a second.
        reactions = 20000
        while True:
            status, received, elapsed = run_on_terminal(program, common + ["--random", str(reactions)], out)
            if status != 0:
                failures.append("long run: status %d, terminal %r" % (status, received[-300:]))
                break
            if elapsed > 2.0:
                break
            reactions *= 4
        if not failures:
            if "reaction " not in received or " per second, " not in received or " left" not in received:
                failures.append("no progress line in %r" % received[-300:])
            if not received.endswith("\r\x1b[K"):
                failures.append("the line is not erased at the end: %r" % received[-100:])
            with open(out) as f:
                lines = f.read().splitlines()
            if len(lines) != reactions or any(l not in ("0", "1") for l in lines):
                failures.append("output file: %d lines for %d reactions" % (len(lines), reactions))

        # Standard error to a file: nothing but the run.
        err = os.path.join(folder, "err.txt")
        with open(out, "wb") as o, open(err, "wb") as e:
            subprocess.run([program] + common + ["--random", str(reactions)], stdout=o, stderr=e, check=True)
        if os.path.getsize(err) != 0:
            failures.append("standard error to a file received %d bytes" % os.path.getsize(err))

    for f in failures:
        print("FAIL:", f)
    print("progress line: %d reactions, %s" % (reactions, "ok" if not failures else "failed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
