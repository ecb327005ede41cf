#!/usr/bin/env python3
"""quillet-run's session at a terminal (a pseudo-terminal): the prompt with
the number of the next reaction, a line edited (Ctrl-A, backspace), the
history (up arrow) and completion (Tab on a command, a signal name and an
input to set). Each step waits for the answer the keys should give.

usage: session_terminal.py QUILLET_RUN
"""
import os
import pty
import select
import shutil
import sys
import tempfile
import time

# The counter of the examples: register r0 r1, input en, outputs carry q0 q1.
COUNTER_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "counter.blif")

CTRL_A, BACKSPACE, UP, TAB, CTRL_D = "\x01", "\x7f", "\x1b[A", "\t", "\x04"

# (keys typed, text the terminal must show next). Keys are typed only once
# the program waits for them (typed ahead, they would meet the terminal
# before the editor has it); a completion shows as the editor redraws the
# rest of the word.
STEPS = [
    ("", "quillet-run [1]> "),
    ("et en=1" + CTRL_A + "s\r", "quillet-run [1]> "),   # "set en=1"
    ("step 2x" + BACKSPACE + "\r", "reaction 2: carry=0 q0=1 q1=0"),
    ("", "quillet-run [3]> "),
    (UP + "\r", "reaction 4: carry=1 q0=1 q1=1"),           # "step 2" again
    ("", "quillet-run [5]> "),
    ("sh" + TAB, "ow"),
    ("car" + TAB, "ry"),
    ("\r", "output carry=1"),
    ("", "quillet-run [5]> "),
    ("se" + TAB, "t"),
    ("e" + TAB, "n="),
    ("0\r", "quillet-run [5]> "),
    ("show e" + TAB, "n"),
    ("\r", "input en=0"),
    ("", "quillet-run [5]> "),
    (CTRL_D, None),
]


def main():
    program = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="quillet-terminal-")
    try:
        shutil.copy(COUNTER_FILE, os.path.join(work, "c.blif"))
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(work)
            os.environ["TERM"] = "xterm"
            os.execv(program, [program, "c.blif", "--interactive", "--quiet"])
        seen = b""
        for keys, wanted in STEPS:
            if keys:
                os.write(fd, keys.encode())
            if wanted is None:
                break
            deadline = time.monotonic() + 20
            while wanted.encode() not in seen:
                left = deadline - time.monotonic()
                if left <= 0:
                    print("FAIL after %r: no %r in %r" % (keys, wanted, seen[-600:].decode(errors="replace")))
                    return 1
                ready, _, _ = select.select([fd], [], [], left)
                if ready:
                    try:
                        seen += os.read(fd, 4096)
                    except OSError:
                        break
            # Later steps look only at what comes after this answer.
            seen = seen[seen.index(wanted.encode()) + len(wanted):]
        # The end of input ends the session. A key typed while the editor is
        # still setting the terminal up can be lost, so the end is typed
        # again whenever the program stays silent, until it ends.
        deadline = time.monotonic() + 60
        ended = False
        while not ended and time.monotonic() < deadline:
            ready, _, _ = select.select([fd], [], [], 2)
            try:
                if not ready:
                    os.write(fd, CTRL_D.encode())
                elif not os.read(fd, 4096):
                    ended = True
            except OSError:
                ended = True
        if not ended:
            print("FAIL: the session did not end at the end of input")
            os.kill(pid, 9)
            os.waitpid(pid, 0)
            return 1
        _, status = os.waitpid(pid, 0)
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            print("FAIL: exit status %d" % code)
            return 1
        print("ok")
        return 0
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
