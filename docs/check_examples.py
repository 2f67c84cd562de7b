#!/usr/bin/env python3
"""Runs the examples of the guide, so that they cannot go stale.

Two kinds of fenced block are checked in each Markdown file given:

- A `console` block whose first line is '$ ' and a command. Every line that
  starts with '$ ' is a command, and the lines up to the next one are what it
  prints: standard output and standard error go to one pipe, so that they mix
  as on a terminal. A command is a program with its arguments after settings
  for its environment ('TEST_RUNNER_THREADS=2 prog -q'), optionally followed
  by '| cat -v' (control bytes shown as ^[ and so on); or 'cat FILE...' or
  'ls', which show the files that the block's programs wrote. Nothing else of
  a shell is understood. The program is looked up by name among the
  PROGRAM=PATH arguments and sees that name as its argv[0]. The commands of a
  block run one after the other in a fresh empty directory, in a clean
  environment with one worker thread, so that results come in list order.
  Durations and shuffle seeds are masked as in the golden files (so the order
  of a shuffled run is checked, not its seed). HTML comments right before the
  block change that: '<!-- exit: N -->' gives the expected exit status of its
  first command (0 otherwise; later commands must exit with 0), and
  '<!-- terminal -->' makes the output of its programs a terminal, shown as
  with '| cat -v'.
- A block right after '<!-- file: PATH -->' must be the whole file at PATH
  (relative to the repository root), so that code shown is code that is built
  and tested.

--regenerate writes what the commands printed, their exit statuses and the
files into the Markdown files instead of comparing.

    check_examples.py REPOSITORY_ROOT MARKDOWN... -- PROGRAM=PATH... [--regenerate]
"""

import difflib
import os
import re
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "test_runner", "tests", "e2e"))
import golden_driver  # noqa: E402  (the golden files' masks)

FENCE = re.compile(r"^```(\w*)\s*$")
MARKER = re.compile(r"^<!-- (exit|file|terminal)(?:: (.+))? -->\s*$")
SETTING = re.compile(r"^[A-Z_][A-Z0-9_]*=")
MASK_HEADER = {"keep": "places", "mask": "seed gtest"}
CAT_V = ["|", "cat", "-v"]


class Block:
    def __init__(self, markers, start, end, language, lines):
        self.markers = markers  # kind: (index of its line, value)
        self.start = start      # index of the opening fence
        self.end = end          # index of the closing fence
        self.language = language
        self.lines = lines


def blocks(lines):
    markers = {}
    i = 0
    while i < len(lines):
        m = MARKER.match(lines[i])
        fence = FENCE.match(lines[i])
        if m:
            markers[m.group(1)] = (i, m.group(2))
        elif fence:
            start = i
            i += 1
            while i < len(lines) and lines[i] != "```":
                i += 1
            yield Block(markers, start, i, fence.group(1), lines[start + 1:i])
            markers = {}
        elif lines[i].strip():
            markers = {}
        i += 1


def commands(lines):
    """(command, expected output) pairs of a console block."""
    result = []
    for line in lines:
        if line.startswith("$ "):
            result.append((line[2:], []))
        else:
            result[-1][1].append(line)
    return [(command, "".join(out + "\n" for out in expected)) for command, expected in result]


def cat_v(data):
    shown = bytearray()
    for byte in data:
        if byte >= 0x80:
            shown += b"M-"
            byte -= 0x80
        if byte < 0x20 and byte not in (0x09, 0x0A):
            shown += b"^" + bytes([byte + 0x40])
        elif byte == 0x7F:
            shown += b"^?"
        else:
            shown.append(byte)
    return bytes(shown)


def run_command(command, programs, directory, terminal):
    """(exit status, output) of one command, or a problem text."""
    words = shlex.split(command)
    if words and words[0] == "cat":
        out, err, status = b"", b"", 0
        for name in words[1:]:
            try:
                with open(os.path.join(directory, name), "rb") as f:
                    out += f.read()
            except FileNotFoundError:
                err += f"cat: {name}: No such file or directory\n".encode()
                status = 1
        return status, out + err
    if words == ["ls"]:
        return 0, "".join(name + "\n" for name in sorted(os.listdir(directory))).encode()

    env = golden_driver.clean_environment()
    env["TEST_RUNNER_THREADS"] = "1"
    # Colours come from the checks' own terminal database, whatever the machine's
    # database or the caller's ~/.terminfo holds; an example may still name another.
    env["TERMINFO_DIRS"] = golden_driver.TERMINFO_DATA
    env["HOME"] = directory
    while words and SETTING.match(words[0]):
        key, _, value = words.pop(0).partition("=")
        env[key] = value
    show_control = terminal or words[-3:] == CAT_V
    if words[-3:] == CAT_V:
        words = words[:-3]
    if not words or words[0] not in programs:
        return f"unknown program in {command!r}"
    run = run_on_terminal if terminal else run_on_pipes
    status, out = run(words, programs[words[0]], env, directory)
    return status, cat_v(out) if show_control else out


def run_on_pipes(words, program, env, directory):
    proc = subprocess.run(words, executable=program, env=env, cwd=directory,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          stdin=subprocess.DEVNULL, timeout=120)
    return proc.returncode, proc.stdout


def run_on_terminal(words, program, env, directory):
    """Both outputs on one pseudo-terminal."""
    status, out, _ = golden_driver.run_on_pseudo_terminal(words, env, executable=program,
                                                           cwd=directory)
    return status, out


def run_console(block, programs):
    """(problem or None, [(command, status, output, expected)]) of the block's commands."""
    ran = []
    with tempfile.TemporaryDirectory() as directory:
        for command, expected in commands(block.lines):
            outcome = run_command(command, programs, directory, "terminal" in block.markers)
            if isinstance(outcome, str):
                return outcome, None
            status, output = outcome
            ran.append((command, status, output, expected))
    want_first = int(block.markers["exit"][1]) if "exit" in block.markers else 0
    problems = []
    for number, (command, status, output, expected) in enumerate(ran):
        want_status = want_first if number == 0 else 0
        if status != want_status:
            problems.append(f"{command}: exit status {status}, expected {want_status}")
        got = golden_driver.mask(output, MASK_HEADER).decode(errors="backslashreplace")
        want = golden_driver.mask(expected.encode(), MASK_HEADER).decode()
        if got != want:
            problems.append("".join(difflib.unified_diff(
                want.splitlines(True), got.splitlines(True), "guide", f"actual: {command}")))
    return "\n".join(problems) or None, ran


def regenerated(lines, block, ran):
    """(first line, new lines) of the block and its markers, with what the commands printed."""
    first = min([index for index, _ in block.markers.values()] + [block.start])
    kept = [lines[index] for kind, (index, _) in sorted(block.markers.items(), key=lambda m: m[1])
            if kind != "exit"]
    status = ran[0][1] if ran else 0
    exit_marker = [f"<!-- exit: {status} -->"] if status else []
    body = []
    for command, _, output, _ in ran:
        body.append("$ " + command)
        text = output.decode(errors="backslashreplace")
        if text:
            body += text.removesuffix("\n").split("\n")
    return first, kept + exit_marker + [lines[block.start]] + body


def main():
    args = [a for a in sys.argv[1:] if a != "--regenerate"]
    regenerate = len(args) != len(sys.argv) - 1
    if "--" not in args:
        raise SystemExit(__doc__)
    split = args.index("--")
    root, documents = args[0], args[1:split]
    programs = {name: os.path.abspath(path)
                for name, _, path in (arg.partition("=") for arg in args[split + 1:])}
    failures = checked = 0
    for document in documents:
        with open(document, encoding="utf-8") as f:
            lines = f.read().split("\n")
        replacements = []
        for block in blocks(lines):
            problem = replacement = None
            if "file" in block.markers:
                path = block.markers["file"][1]
                with open(os.path.join(root, path), encoding="utf-8") as f:
                    content = f.read()
                if content != "".join(line + "\n" for line in block.lines):
                    problem = f"block differs from {path}"
                replacement = (block.start + 1, content.split("\n")[:-1], block.end)
            elif block.language == "console" and block.lines and block.lines[0].startswith("$ "):
                problem, ran = run_console(block, programs)
                if ran is not None:
                    replacement = (*regenerated(lines, block, ran), block.end)
            else:
                continue
            checked += 1
            if regenerate and replacement:
                replacements.append(replacement)
            elif problem:
                failures += 1
                print(f"{document}:{block.start + 1}: {problem}")
        if regenerate:
            for first, new_lines, end in reversed(replacements):
                lines[first:end] = new_lines
            with open(document, "w", encoding="utf-8") as f:
                f.write("\n".join(lines))
    print(f"{checked} examples {'regenerated' if regenerate else 'checked'}, {failures} failed")
    return 1 if failures or not checked else 0


if __name__ == "__main__":
    sys.exit(main())
