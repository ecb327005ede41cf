#!/usr/bin/env python3
"""quillet-run's session at a terminal (a pseudo-terminal): the prompt with
the number of the next reaction, a line edited (Ctrl-A, backspace), the
history (up arrow) and completion (Tab on a command, a signal name and an
input to set); Ctrl-C dropping a line half typed and stopping a long step,
the session going on with its waveform; SIGTERM and SIGHUP ending it with
the waveform complete. Each step waits for the answer the keys should give.

usage: session_terminal.py QUILLET_RUN
"""
import os
import pty
import select
import shutil
import signal
import sys
import tempfile
import time

# The counter of the examples: register r0 r1, input en, outputs carry q0 q1.
COUNTER_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "examples", "counter.blif")

CTRL_A, BACKSPACE, UP, TAB, CTRL_C, CTRL_D = "\x01", "\x7f", "\x1b[A", "\t", "\x03", "\x04"

# (keys typed, text the terminal must show next). Keys are typed only once
# the program waits for them (typed ahead, they would meet the terminal
# before the editor has it); a completion shows as the editor redraws the
# rest of the word.
STEPS = [
    ("", "quillet-run [1]> "),
    ("et en=1" + CTRL_A + "s\r", "quillet-run [1]> "),   # "set en=1"
    ("step 2x" + BACKSPACE + "\r", "reaction 2: count[1:0]=1 carry=0"),  # the outputs as declared, a bus as one
    ("", "quillet-run [3]> "),
    (UP + "\r", "reaction 4: count[1:0]=3 carry=1"),  # "step 2" again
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
    ("show cou" + TAB, "nt"),                               # a bus of the map
    ("\r", "output count[1:0]=3"),
    ("", "quillet-run [5]> "),
    (CTRL_D, None),
]


# Ctrl-C: a long step stops at the end of a reaction and says how many ran,
# a line half typed is dropped (en stays 1), and the session goes on to
# complete its waveform at the end. A number is a pause in seconds, for the
# step to be under way.
INTERRUPT_STEPS = [
    ("", "quillet-run [1]> "),
    ("set en=1\r", "quillet-run [1]> "),
    ("step 2 quiet\r", "quillet-run [3]> "),
    ("step 100000000000 quiet\r", ""),
    (0.5, ""),
    (CTRL_C, "interrupted after "),
    ("", " of 100000000000 reactions"),
    ("", "]> "),
    ("set en=0", "set en=0"),
    (0.2, ""),
    (CTRL_C, "quillet-run ["),
    ("", "]> "),
    ("show en\r", "input en=1"),
    ("", "]> "),
    (CTRL_D, None),
]

# A stop signal at the prompt ends the session, its waveform complete.
def stop_steps(sig):
    return [
        ("", "quillet-run [1]> "),
        ("step 3\r", "quillet-run [4]> "),
        (sig, "%s: the session ends; rec.vcd is complete up to reaction 3" % signal.strsignal(sig)),
        (None, None),
    ]


def session(program, work, args, steps):
    """Runs the steps against the program at a terminal; its exit code, or
    None after a failure (said)."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.environ["TERM"] = "xterm"
        os.execv(program, [program] + args)
    seen = b""
    for keys, wanted in steps:
        if isinstance(keys, float):
            time.sleep(keys)
        elif isinstance(keys, int):
            os.kill(pid, keys)
        elif keys:
            os.write(fd, keys.encode())
        if wanted is None:
            break
        deadline = time.monotonic() + 60  # a guard against a hang, not a measure
        while wanted.encode() not in seen:
            left = deadline - time.monotonic()
            if left <= 0:
                print("FAIL after %r: no %r in %r" % (keys, wanted, seen[-600:].decode(errors="replace")))
                os.kill(pid, 9)
                os.waitpid(pid, 0)
                return None
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                try:
                    seen += os.read(fd, 4096)
                except OSError:
                    break
        if wanted.encode() not in seen:
            _, status = os.waitpid(pid, 0)
            print("FAIL after %r: the program ended (status %d) without %r in %r"
                  % (keys, os.waitstatus_to_exitcode(status), wanted, seen[-600:].decode(errors="replace")))
            return None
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
            else:
                more = os.read(fd, 4096)
                seen += more
                ended = not more
        except OSError:
            ended = True
    if not ended:
        try:
            with open("/proc/%d/stat" % pid) as f:
                state = f.read().split()[2]
            with open("/proc/%d/wchan" % pid) as f:
                state += " in " + f.read()
        except OSError:
            state = "unknown"
        print("FAIL: the session did not end at the end of input (state %s); after the last answer: %r"
              % (state, seen[-600:].decode(errors="replace")))
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        return None
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status)


def last_time(path):
    """The last time step of a waveform, None when there is no file."""
    if not os.path.exists(path):
        return None
    times = [int(line[1:]) for line in open(path) if line.startswith("#")]
    return times[-1] if times else None


def main():
    program = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="quillet-terminal-")
    try:
        shutil.copy(COUNTER_FILE, os.path.join(work, "c.blif"))
        with open(os.path.join(work, "c.map"), "w") as f:
            f.write(".bus count[1:0] q1 q0\n")
        code = session(program, work, ["c.blif", "--interactive", "--quiet"], STEPS)
        if code != 0:
            print("FAIL: exit status %s" % code)
            return 1
        rec = os.path.join(work, "rec.vcd")
        code = session(program, work, ["c.blif", "--interactive", "--quiet", "--vcd", "rec.vcd"], INTERRUPT_STEPS)
        if code != 0:
            print("FAIL: exit status %s after Ctrl-C" % code)
            return 1
        # Reaction N is at time 10N; the last step is the state the
        # recording ended in, at the time of the reaction that would follow.
        if last_time(rec) is None or last_time(rec) <= 30:
            print("FAIL: after Ctrl-C the waveform ends at %s" % last_time(rec))
            return 1
        for sig in (signal.SIGTERM, signal.SIGHUP):
            os.remove(rec)
            code = session(program, work, ["c.blif", "--interactive", "--quiet", "--vcd", "rec.vcd"], stop_steps(sig))
            if code != -sig:
                print("FAIL: exit status %s on %s" % (code, signal.strsignal(sig)))
                return 1
            if last_time(rec) != 40:
                print("FAIL: on %s the waveform ends at %s" % (signal.strsignal(sig), last_time(rec)))
                return 1
        print("ok")
        return 0
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
