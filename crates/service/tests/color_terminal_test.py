#!/usr/bin/env python3
"""Colour on a terminal: --color auto against NO_COLOR.

    color_terminal_test.py PROGRAM

Goldens run the program on pipes, where --color auto never colours. Here its
standard output is a pseudo-terminal: auto must colour exactly as --color
always does, unless NO_COLOR is set and not empty, when it must write exactly
what --color never writes; --color always colours even then. Whole outputs are
compared, durations masked.
"""

import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "test_runner", "tests",
                                "e2e"))
import golden_driver  # noqa: E402  (its environment and pseudo-terminal runner)

DURATION = re.compile(rb"finished in \d+\.\d\ds")


def run_on_terminal(program, args, **settings):
    env = golden_driver.clean_environment()
    # The colour checks' own terminal database, and a home without a ~/.terminfo.
    env.update(TERM="xterm-256color", TERMINFO_DIRS=golden_driver.TERMINFO_DATA, **settings)
    status, out, err = golden_driver.run_on_pseudo_terminal(
        [program, "--test-threads", "1"] + args, env, stderr=subprocess.PIPE)
    if status != 0:
        sys.exit(f"{args} {settings}: exit status {status}\n{err.decode()}")
    return DURATION.sub(b"finished in <time>", out)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as home:
        return check(lambda args, **settings: run_on_terminal(program, args, HOME=home, **settings))


def check(run):
    always = run(["--color", "always"])
    never = run(["--color", "never"])
    if b"\x1b[" not in always or b"\x1b[" in never:
        sys.exit("--color always and never do not differ in colour")
    cases = [
        ("auto", [], {}, always),
        ("auto, NO_COLOR=1", [], {"NO_COLOR": "1"}, never),
        ("auto, NO_COLOR=0", [], {"NO_COLOR": "0"}, never),
        ("auto, NO_COLOR empty", [], {"NO_COLOR": ""}, always),
        ("always, NO_COLOR=1", ["--color", "always"], {"NO_COLOR": "1"}, always),
    ]
    failed = False
    for name, args, settings, expected in cases:
        got = run(args, **settings)
        if got != expected:
            print(f"{name}: expected\n{expected!r}\ngot\n{got!r}")
            failed = True
        else:
            print(f"{name}: {'coloured' if expected is always else 'plain'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
