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
writes. '{logfile}' in the arguments stands for a fresh file in a temporary
directory; the golden then ends with a '--- logfile' section holding what the
program wrote there.

Volatile fields are masked in the actual output before the comparison:
durations, generated shuffle seeds, and the line and column of failures raised
in the runner's own sources ('# keep: places' shows them, for programs whose
failure places are part of what the golden checks).

    golden_driver.py PROGRAM GOLDEN [--regenerate]
"""

import os
import re
import shlex
import subprocess
import sys
import difflib
import tempfile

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
SEED_MASKS = [
    (re.compile(rb"\(shuffle seed: \d+\)"), b"(shuffle seed: <seed>)"),
    (re.compile(rb'"shuffle_seed": \d+'), b'"shuffle_seed": <seed>'),
]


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
    log = None
    if "{logfile}" in header.get("args", ""):
        body, sep, log = body.rpartition(b"--- logfile\n")
        if not sep:
            raise SystemExit("golden: expected '--- logfile'")
    out, sep, err = body.rpartition(b"--- stderr\n")
    if not sep:
        raise SystemExit("golden: expected '--- stderr'")
    return header, out, err, log


def render(header, out, err, log):
    text = b"".join(f"# {k}: {v}\n".encode() for k, v in header.items())
    text += b"--- stdout\n" + out + b"--- stderr\n" + err
    if log is not None:
        text += b"--- logfile\n" + log
    return text


def mask(data, header):
    masks = MASKS + (SEED_MASKS if header.get("mask") == "seed" else [])
    if header.get("keep") != "places":
        masks += PLACE_MASKS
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


def run(program, header, logfile):
    env = {k: os.environ[k] for k in ("PATH", "HOME", "LANG") if k in os.environ}
    for sanitizer in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"):
        if sanitizer in os.environ:
            env[sanitizer] = os.environ[sanitizer]
    for item in shlex.split(header.get("env", "")):
        key, _, value = item.partition("=")
        env[key] = value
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
        argv = [argv0] + [arg.replace("{logfile}", logfile)
                          for arg in shlex.split(header.get("args", ""))]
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


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    program, golden_path = sys.argv[1], sys.argv[2]
    regenerate = "--regenerate" in sys.argv[3:]
    with open(golden_path, "rb") as f:
        header, want_out, want_err, want_log = parse_golden(f.read())
    with tempfile.TemporaryDirectory() as tmp:
        logfile = os.path.join(tmp, "log.txt")
        status, out, err = run(program, header, logfile)
        got_log = None
        if want_log is not None:
            got_log = b"<no log file>\n"
            if os.path.exists(logfile):
                with open(logfile, "rb") as f:
                    got_log = mask(f.read(), header)
    got_out, got_err = mask(out, header), mask(err, header)
    want_status = int(header.get("exit", "0"))
    if regenerate:
        header["exit"] = str(status)
        with open(golden_path, "wb") as f:
            f.write(render(header, got_out, got_err, got_log))
        print(f"regenerated {golden_path}")
        return 0
    failed = False
    if status != want_status:
        print(f"exit status {status}, expected {want_status}")
        failed = True
    for name, want, got in (("stdout", want_out, got_out), ("stderr", want_err, got_err),
                            ("logfile", want_log, got_log)):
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
