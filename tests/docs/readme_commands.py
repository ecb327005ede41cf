#!/usr/bin/env python3
"""The README's shell blocks, run as a reader would run them from the top of a
clone: in a scratch folder holding a copy of examples/ and build/app (the
programs under test), with the programs on the PATH.

A block written as a transcript ("$ command" lines, the rest its output) must
print exactly that output (standard output and error together); any other
block must end with status 0. A block that fails is tried again after each
later block that succeeds, since it may use a file a later block makes (a
circuit imported further down); one that never succeeds fails the test.

Lines that are not run, each named in the output with the reason: building,
installing and packaging (they need root or rebuild the tree: the packaging
tests cover the install), the window program (it waits for a click; the
end-to-end tests under a virtual display cover it), a program sent to the
background (the peer waits for the window), and a file outside the clone.

usage: readme_commands.py README.md EXAMPLES_DIR BIN_DIR
Status 77 (skipped) without yosys, which the import blocks need.
"""
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

NOT_RUN = [
    (re.compile(r"(^|[\s/])scripts/|^cmake\b|\bcpack\b|\bapt-get\b|^update-(mime|desktop)-database\b"),
     "builds, installs or packages"),
    (re.compile(r"^(\S*/)?quillet(\s|$)"), "the window program waits for a click"),
    (re.compile(r"&\s*(#.*)?$"), "runs in the background, waiting for the window"),
    (re.compile(r"\.\./"), "names a file outside the clone"),
]


def sh_blocks(readme):
    """(first line number, lines) of every ```sh block."""
    blocks, lines, start = [], None, 0
    for number, line in enumerate(open(readme, encoding="utf-8").read().split("\n"), 1):
        if lines is None and line.strip() == "```sh":
            lines, start = [], number + 1
        elif lines is not None and line.strip() == "```":
            blocks.append((start, lines))
            lines = None
        elif lines is not None:
            lines.append(line)
    return blocks


def commands_and_output(lines):
    """The block's commands (continuation lines joined to theirs) and, for a
    transcript, the output it shows (None otherwise)."""
    transcript = any(line.startswith("$ ") for line in lines)
    commands, output, continued = [], [], False
    for line in lines:
        if continued:
            commands[-1] += "\n" + line
        elif transcript and line.startswith("$ "):
            commands.append(line[2:])
        elif transcript:
            output.append(line)
        elif line.strip() and not line.lstrip().startswith("#"):
            commands.append(line)
        else:
            continue
        continued = line.endswith("\\")
    return commands, ("\n".join(output) + "\n" if transcript else None)


def not_run_reason(command):
    words = command.split(" #")[0].strip()  # without a trailing comment
    for pattern, reason in NOT_RUN:
        if pattern.search(words):
            return reason
    return None


def run_block(work, env, commands):
    script = "\n".join(commands) + "\n"
    done = subprocess.run(["bash", "-c", script], cwd=work, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return done.returncode, done.stdout.decode("utf-8", "replace")


def main():
    readme, examples, bindir = sys.argv[1:4]
    if shutil.which("yosys") is None:
        print("skipped: yosys is missing (the README's import commands need it)")
        return 77
    work = tempfile.mkdtemp(prefix="readme-")
    try:
        shutil.copytree(examples, os.path.join(work, "examples"))
        os.makedirs(os.path.join(work, "build"))
        os.symlink(os.path.abspath(bindir), os.path.join(work, "build", "app"))
        env = dict(os.environ, PATH=os.path.abspath(bindir) + os.pathsep + os.environ["PATH"], LC_ALL="C")
        pending = []  # (line, commands, output, what it gave last)
        ran = 0
        for start, lines in sh_blocks(readme):
            commands, output = commands_and_output(lines)
            kept = []
            for command in commands:
                reason = not_run_reason(command)
                if reason:
                    print("not run (%s): README.md:%d: %s" % (reason, start, command.split("\n")[0]))
                else:
                    kept.append(command)
            if not kept:
                continue
            pending.append((start, kept, output, ""))
            # This block first, then every earlier one that failed: it may
            # have made the file they lacked.
            still = []
            for block in [pending[-1]] + pending[:-1]:
                line, kept_commands, expected, _ = block
                status, got = run_block(work, env, kept_commands)
                if (expected is None and status == 0) or (expected is not None and got == expected):
                    print("ok - README.md:%d: %s" % (line, kept_commands[0].split("\n")[0]))
                    ran += 1
                else:
                    still.append((line, kept_commands, expected, "status %d\n%s" % (status, got)))
            pending = still
        if ran == 0:
            print("FAIL: no shell block of README.md ran: is the README read as it should be?")
            return 1
        for line, kept_commands, expected, got in pending:
            print("FAIL: README.md:%d: the block\n  %s" % (line, "\n  ".join(kept_commands)))
            if expected is None:
                print("ended with " + got)
            else:
                diff = difflib.unified_diff(expected.splitlines(), got.split("\n", 1)[1].splitlines(),
                                            "README.md", "output", lineterm="")
                print("\n".join(diff))
        return 1 if pending else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
