#!/usr/bin/env python3
"""Runs the examples of the guide, so that they cannot go stale.

Two kinds of fenced block are checked in each Markdown file given:

- A `console` block whose first line is '$ ' and a command: the command is run
  (settings written before the program, as in 'TEST_RUNNER_THREADS=1 prog -q',
  go to its environment; nothing else of a shell is understood) and what it
  prints, standard output then standard error, must be the rest of the block.
  The program is looked up by name among the PROGRAM=PATH arguments. An HTML
  comment '<!-- exit: N -->' right before the block gives the expected exit
  status (0 otherwise). Runs use a clean environment and one worker thread, so
  that results come in list order; durations and generated seeds are masked as
  in the golden files.
- A block right after '<!-- file: PATH -->' must be the whole file at PATH
  (relative to the repository root), so that code shown is code that is built
  and tested.

    check_examples.py REPOSITORY_ROOT MARKDOWN... -- PROGRAM=PATH...
"""

import difflib
import os
import re
import shlex
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "test_runner", "tests", "e2e"))
import golden_driver  # noqa: E402  (the golden files' masks)

FENCE = re.compile(r"^```(\w*)\s*$")
MARKER = re.compile(r"^<!-- (exit|file): (.+) -->\s*$")
SETTING = re.compile(r"^[A-Z_][A-Z0-9_]*=")


def blocks(text):
    """(line number, language, marker, body) of each fenced block."""
    lines = text.split("\n")
    marker = None
    i = 0
    while i < len(lines):
        m = MARKER.match(lines[i])
        fence = FENCE.match(lines[i])
        if m:
            marker = (m.group(1), m.group(2))
        elif fence:
            start = i
            i += 1
            body = []
            while i < len(lines) and lines[i] != "```":
                body.append(lines[i])
                i += 1
            yield start + 1, fence.group(1), marker, "\n".join(body) + "\n"
            marker = None
        elif lines[i].strip():
            marker = None
        i += 1


def run_console(block, programs, expected_status):
    command, _, expected = block.partition("\n")
    words = shlex.split(command[2:])
    env = {k: os.environ[k] for k in ("PATH", "HOME", "LANG") if k in os.environ}
    for sanitizer in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"):
        if sanitizer in os.environ:
            env[sanitizer] = os.environ[sanitizer]
    env["TEST_RUNNER_THREADS"] = "1"
    while words and SETTING.match(words[0]):
        key, _, value = words.pop(0).partition("=")
        env[key] = value
    if not words or words[0] not in programs:
        return f"unknown program in {command!r}"
    proc = subprocess.run([programs[words[0]]] + words[1:], env=env, capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=120)
    got = golden_driver.mask(proc.stdout + proc.stderr, {"keep": "places"}).decode()
    want = golden_driver.mask(expected.encode(), {"keep": "places"}).decode()
    problems = []
    if proc.returncode != expected_status:
        problems.append(f"exit status {proc.returncode}, expected {expected_status}")
    if got != want:
        problems.append("".join(difflib.unified_diff(want.splitlines(True), got.splitlines(True),
                                                     "guide", "actual")))
    return "\n".join(problems)


def main():
    if "--" not in sys.argv:
        raise SystemExit(__doc__)
    split = sys.argv.index("--")
    root, documents = sys.argv[1], sys.argv[2:split]
    programs = dict(arg.split("=", 1) for arg in sys.argv[split + 1:])
    failures = checked = 0
    for document in documents:
        with open(document, encoding="utf-8") as f:
            text = f.read()
        for line, language, marker, body in blocks(text):
            problem = None
            if marker and marker[0] == "file":
                with open(os.path.join(root, marker[1]), encoding="utf-8") as f:
                    if f.read() != body:
                        problem = f"block differs from {marker[1]}"
            elif language == "console" and body.startswith("$ "):
                status = int(marker[1]) if marker and marker[0] == "exit" else 0
                problem = run_console(body, programs, status)
            else:
                continue
            checked += 1
            if problem:
                failures += 1
                print(f"{document}:{line}: {problem}")
    print(f"{checked} examples checked, {failures} failed")
    return 1 if failures or not checked else 0


if __name__ == "__main__":
    sys.exit(main())
