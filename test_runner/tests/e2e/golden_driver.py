#!/usr/bin/env python3
"""Runs a test program for one golden file and compares its whole output.

A golden file holds one scenario: a header of '# key: value' lines, then the
expected standard output and standard error:

    # args: --test-threads 1 ingest_tests
    # env: TEST_RUNNER_EXPERIMENTAL=1 TEST_RUNNER_THREADS=2
    # exit: 0
    # unordered: ^test .* \\.\\.\\.
    --- stdout
    ...
    --- stderr
    ...

args are split as a shell would (no expansion); '# argv0: none' starts the
program with an empty argument vector. env adds to a clean environment (PATH,
HOME and LANG only). 'unordered' names lines whose order varies between runs
(parallel results): they are sorted among themselves before the comparison.
'# stdout: /dev/full' or '# stdout: closed-pipe' change where the program
writes.

Files the program writes: '{logfile}', '{xmlfile}', '{statusfile}' and
'{exitfile}' in the arguments or the env values each stand for a path in a
fresh temporary directory (where no file is yet). For each one used, the golden
ends with a section of that name ('--- logfile', '--- xmlfile', ... in this
order) holding what the program left there, or '<no file>' when it left none.

--supervised runs the scenario under supervision (TEST_RUNNER_SUPERVISE=1
added to its environment) and compares with the same golden: a run in which no
test crashes or hangs reports the same either way. '--worker-scenarios DIR'
names the goldens of a directory worth that second run: those whose program
starts a worker (it runs at least one test: the help, listings, rejected
command lines or settings and runs that select nothing start none) and that do
not choose supervision themselves.

A scenario whose output is that of another takes it from there instead of
repeating it: '# expect: OTHER.txt' names a golden of the same directory whose
exit status, standard output and standard error are expected; its own sections
stay empty, and --regenerate leaves it alone.

Two more placeholders stand for directories: '{terminfo}' for the terminal
database of the colour checks (data/terminfo: an xterm-256color entry of their
own), and '{home}' for an empty home directory. A golden that shows colours
sets TERMINFO_DIRS={terminfo} and HOME={home}, so that neither the machine's
database nor the caller's ~/.terminfo decides its bytes.

Volatile fields are masked in the actual output before the comparison:
durations, and the line and column of failures raised in the runner's own
sources ('# keep: places' shows them, for programs whose failure places are
part of what the golden checks). '# mask: NAME ...' adds named masks: 'seed'
for generated shuffle seeds, 'gtest' for the times and timestamps of the
GoogleTest face, 'frames' for the frames of a backtrace (each block
of frame lines after "stack backtrace:" becomes one line "<frames>"), whose
functions and lines vary with the optimiser where the runner's own frames are
shown.

    golden_driver.py PROGRAM GOLDEN [--regenerate | --supervised]
    golden_driver.py --worker-scenarios DIR
"""

import os
import pty
import re
import shlex
import subprocess
import sys
import difflib
import tempfile
import termios

MASKS = [
    (re.compile(rb"finished in \d+\.\d\ds"), b"finished in <time>"),
    (re.compile(rb" <\d+\.\d{3}s>"), b" <<time>>"),
    (re.compile(rb'"exec_time": [0-9.]+'), b'"exec_time": <time>'),
    (re.compile(rb'time="(?!0")[0-9.]+"'), b'time="<time>"'),
]
# Left out by '# keep: places', for programs whose failure places are stable.
PLACE_MASKS = [
    (re.compile(rb"panicked at (test_runner/[^:\n]+):\d+:\d+:"), rb"panicked at \1:<line>:<col>:"),
]
NAMED_MASKS = {
    "seed": [
        (re.compile(rb"\(shuffle seed: \d+\)"), b"(shuffle seed: <seed>)"),
        (re.compile(rb'"shuffle_seed": \d+'), b'"shuffle_seed": <seed>'),
    ],
    # The GoogleTest face's times and timestamps: its console's milliseconds,
    # and in its documents every time (a zero one too, which a busy machine
    # turns into a millisecond) and every timestamp.
    "gtest": [
        (re.compile(rb"\(\d+ ms( total)?\)"), rb"(<ms> ms\1)"),
        (re.compile(rb'time="(?:<time>|[0-9.]+)"'), b'time="<time>"'),
        (re.compile(rb'timestamp="[^"]*"'), b'timestamp="<timestamp>"'),
        (re.compile(rb'"time": "[0-9.]+s"'), b'"time": "<time>"'),
        (re.compile(rb'"timestamp": "[^"]*"'), b'"timestamp": "<timestamp>"'),
    ],
    # A frame is a numbered line and, where the debug information has it, an
    # "at file:line" line.
    "frames": [
        (re.compile(rb"^(stack backtrace:\n)(?: *\d+: [^\n]*\n(?: +at [^\n]*\n)?)+", re.M),
         b"\\1<frames>\n"),
    ],
}


HERE = os.path.dirname(os.path.abspath(__file__))
TERMINFO_DATA = os.path.join(HERE, "data", "terminfo")

# Placeholder names and their files, in the order of their sections.
FILES = [("logfile", "log.txt"), ("xmlfile", "test.xml"), ("statusfile", "test.shard"),
         ("exitfile", "test.exited_prematurely")]
NO_FILE = {"logfile": b"<no log file>\n"}


def files_used(header):
    text = header.get("args", "") + " " + header.get("env", "")
    return [name for name, _ in FILES if "{" + name + "}" in text]


def parse_golden(data):
    header = {}
    lines = data.split(b"\n")
    i = 0
    while i < len(lines) and lines[i].startswith(b"# "):
        key, _, value = lines[i][2:].decode().partition(": ")
        header[key] = value
        i += 1
    rest = b"\n".join(lines[i:])
    if not rest.startswith(b"--- stdout\n"):
        raise SystemExit("golden: expected '--- stdout' after the header")
    body = rest[len(b"--- stdout\n"):]
    files = {}
    for name in reversed(files_used(header)):
        body, sep, files[name] = body.rpartition(f"--- {name}\n".encode())
        if not sep:
            raise SystemExit(f"golden: expected '--- {name}'")
    out, sep, err = body.rpartition(b"--- stderr\n")
    if not sep:
        raise SystemExit("golden: expected '--- stderr'")
    return header, out, err, files


# How each format says how many tests a run has; no such line: nothing ran.
RUN_SIZES = [re.compile(rb"^running (\d+) tests?", re.M),
             re.compile(rb'"event": "started", "test_count": (\d+)'),
             re.compile(rb'<testsuite name="test" package="test" id="0" [^>]*tests="(\d+)"'),
             re.compile(rb"^\[==========\] Running (\d+) tests? from", re.M)]


def starts_a_worker(golden_path):
    """Whether a supervised run of the golden's scenario starts a worker, which
    the scenario does not choose itself."""
    with open(golden_path, "rb") as f:
        header, out, _, _ = parse_golden(f.read())
    if any(setting in header.get("env", "")
           for setting in ("TEST_RUNNER_SUPERVISE=", "TEST_RUNNER_TIMEOUT=")):
        return False
    if "stdout" in header:
        # What it printed is not in the golden: a run may have started a worker.
        return not any(word in shlex.split(header.get("args", ""))
                       for word in ("--list", "--help", "-h"))
    if "expect" in header:
        with open(os.path.join(os.path.dirname(golden_path), header["expect"]), "rb") as f:
            _, out, _, _ = parse_golden(f.read())
    return any(int(size) > 0 for pattern in RUN_SIZES for size in pattern.findall(out))


def render(header, out, err, files):
    text = b"".join(f"# {k}: {v}\n".encode() for k, v in header.items())
    text += b"--- stdout\n" + out + b"--- stderr\n" + err
    for name in files_used(header):
        text += f"--- {name}\n".encode() + files[name]
    return text


def mask(data, header):
    masks = list(MASKS)
    if header.get("keep") != "places":
        masks += PLACE_MASKS
    for name in header.get("mask", "").split():
        if name not in NAMED_MASKS:
            raise SystemExit(f"golden: unknown mask '{name}'")
        masks += NAMED_MASKS[name]
    for pattern, replacement in masks:
        data = pattern.sub(replacement, data)
    pattern = header.get("unordered")
    if pattern:
        regex = re.compile(pattern.encode())
        lines = data.split(b"\n")
        positions = [i for i, line in enumerate(lines) if regex.search(line)]
        for i, line in zip(positions, sorted(lines[i] for i in positions)):
            lines[i] = line
        data = b"\n".join(lines)
    return data


def with_paths(text, paths):
    for name, path in paths.items():
        text = text.replace("{" + name + "}", path)
    return text


def clean_environment():
    """PATH, HOME and LANG of the caller, and its sanitizers' options: nothing
    else of the caller's environment reaches the program."""
    env = {k: os.environ[k] for k in ("PATH", "HOME", "LANG") if k in os.environ}
    for sanitizer in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"):
        if sanitizer in os.environ:
            env[sanitizer] = os.environ[sanitizer]
    return env


def run(program, header, paths, supervised=False):
    env = clean_environment()
    if supervised:
        env["TEST_RUNNER_SUPERVISE"] = "1"
    for item in shlex.split(header.get("env", "")):
        key, _, value = item.partition("=")
        env[key] = with_paths(value, paths)
    argv0 = header.get("argv0", os.path.basename(program))
    if argv0 == "none":
        # An empty argument vector: os.execve refuses one, libc's does not.
        code = ("import ctypes, os, sys\n"
                "libc = ctypes.CDLL(None, use_errno=True)\n"
                "env = [f'{k}={v}'.encode() for k, v in os.environ.items()]\n"
                "envp = (ctypes.c_char_p * (len(env) + 1))(*env, None)\n"
                "argv = (ctypes.c_char_p * 1)(None)\n"
                "libc.execve(sys.argv[1].encode(), argv, envp)\n"
                "sys.exit(f'execve: {os.strerror(ctypes.get_errno())}')\n")
        argv = [sys.executable, "-c", code, program]
        executable = None
    else:
        argv = [argv0] + [with_paths(arg, paths) for arg in shlex.split(header.get("args", ""))]
        executable = program

    stdout_mode = header.get("stdout", "pipe")
    extra_fds = []
    if stdout_mode == "/dev/full":
        stdout = open("/dev/full", "wb")
        extra_fds.append(stdout)
    elif stdout_mode == "closed-pipe":
        read_end, write_end = os.pipe()
        os.close(read_end)
        stdout = write_end
    else:
        stdout = subprocess.PIPE
    try:
        proc = subprocess.run(argv, executable=executable, stdout=stdout,
                              stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, env=env,
                              timeout=300)
    finally:
        for f in extra_fds:
            f.close()
        if stdout_mode == "closed-pipe":
            os.close(write_end)
    return proc.returncode, proc.stdout or b"", proc.stderr



def run_on_pseudo_terminal(argv, env, executable=None, cwd=None, stderr=None):
    """Runs argv with standard output on a pseudo-terminal that writes line feeds
    as they are (no carriage returns added); standard error goes there too unless
    stderr names another target (subprocess.PIPE, say). Returns the exit status,
    what the terminal received, and the piped standard error (or None)."""
    leader, follower = pty.openpty()
    attrs = termios.tcgetattr(follower)
    attrs[1] &= ~termios.OPOST
    termios.tcsetattr(follower, termios.TCSANOW, attrs)
    proc = subprocess.Popen(argv, executable=executable, env=env, cwd=cwd, stdout=follower,
                            stderr=follower if stderr is None else stderr,
                            stdin=subprocess.DEVNULL)
    os.close(follower)
    out = b""
    while True:
        try:
            chunk = os.read(leader, 65536)
        except OSError:  # the program's end of the terminal is closed
            break
        if not chunk:
            break
        out += chunk
    os.close(leader)
    err = proc.stderr.read() if proc.stderr else None
    return proc.wait(timeout=120), out, err

def main():
    if sys.argv[1:2] == ["--worker-scenarios"]:
        folder = sys.argv[2]
        for name in sorted(os.listdir(folder)):
            if name.endswith(".txt") and starts_a_worker(os.path.join(folder, name)):
                print(name[:-len(".txt")])
        return 0
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    program, golden_path = sys.argv[1], sys.argv[2]
    regenerate = "--regenerate" in sys.argv[3:]
    supervised = "--supervised" in sys.argv[3:]
    if regenerate and supervised:
        raise SystemExit("golden_driver: a golden is regenerated from the unsupervised run")
    with open(golden_path, "rb") as f:
        header, want_out, want_err, want_files = parse_golden(f.read())
    want_status = int(header.get("exit", "0"))
    if "expect" in header:
        if regenerate:
            print(f"{golden_path} expects the output of {header['expect']}: regenerate that one")
            return 0
        if files_used(header):
            raise SystemExit("golden: '# expect' takes no files")
        with open(os.path.join(os.path.dirname(golden_path), header["expect"]), "rb") as f:
            other, want_out, want_err, _ = parse_golden(f.read())
        want_status = int(other.get("exit", "0"))
    with tempfile.TemporaryDirectory() as tmp:
        paths = {name: os.path.join(tmp, file) for name, file in FILES}
        paths["home"] = os.path.join(tmp, "home")
        os.mkdir(paths["home"])
        paths["terminfo"] = TERMINFO_DATA
        status, out, err = run(program, header, paths, supervised)
        got_files = {}
        for name in want_files:
            got_files[name] = NO_FILE.get(name, b"<no file>\n")
            if os.path.exists(paths[name]):
                with open(paths[name], "rb") as f:
                    got_files[name] = mask(f.read(), header)
    got_out, got_err = mask(out, header), mask(err, header)
    if regenerate:
        header["exit"] = str(status)
        with open(golden_path, "wb") as f:
            f.write(render(header, got_out, got_err, got_files))
        print(f"regenerated {golden_path}")
        return 0
    failed = False
    if status != want_status:
        print(f"exit status {status}, expected {want_status}")
        failed = True
    for name, want, got in [("stdout", want_out, got_out), ("stderr", want_err, got_err)] + [
            (name, want_files[name], got_files[name]) for name in want_files]:
        if want != got:
            failed = True
            diff = difflib.unified_diff(
                want.decode(errors="backslashreplace").splitlines(True),
                got.decode(errors="backslashreplace").splitlines(True),
                f"expected {name}", f"actual {name}")
            sys.stdout.writelines(diff)
            print()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
