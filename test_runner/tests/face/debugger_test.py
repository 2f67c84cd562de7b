#!/usr/bin/env python3
"""A scripted gdb session on a program behind the GoogleTest face, started as
an IDE starts a debugger on one test: a failing check stops the test where it
failed, and an exception left uncaught stops it at the throw.

    debugger_test.py GDB SOURCE_ROOT NAME=PROGRAM...

Each case runs `gdb -batch` on PROGRAM with --gtest_filter={one test} and
--gtest_break_on_failure (or --gtest_catch_exceptions=0), lets it run to the
signal, and reads the backtrace: the signal must come on the test's own thread
(named after the test, as the system keeps the first 15 bytes), and a frame of the test's function must stand at the
line of the source that holds the case's text (the check, or the throw), found
in the source file, not written here. Without gdb the test says so and skips
(exit status 77).
"""

import os
import re
import shutil
import subprocess
import sys

# (program, test, our name, flag, signal, function, source file, text of the line,
#  settings): a supervised program runs the one test in its own process.
CASES = [
    ("check_failures_tests", "check_failures_tests.assert_a_condition", "assert_a_condition",
     "--gtest_break_on_failure", "SIGTRAP", "assert_a_condition",
     "docs/examples/check_failures_tests.cpp", "TR_ASSERT(queue.empty());", {}),
    ("check_failures_tests", "check_failures_tests.assert_a_condition", "assert_a_condition",
     "--gtest_break_on_failure", "SIGTRAP", "assert_a_condition",
     "docs/examples/check_failures_tests.cpp", "TR_ASSERT(queue.empty());",
     {"TEST_RUNNER_SUPERVISE": "1"}),
    ("face_program", "shapes.fails_two_checks", "shapes::fails_two_checks",
     "--gtest_break_on_failure", "SIGTRAP", "fails_two_checks",
     "test_runner/tests/face/face_program.cpp", "TR_CHECK_EQ(2 * 2, 5);", {}),
    ("ini_parser_tests", "ini.reads_values/quoted", "ini::reads_values::quoted",
     "--gtest_break_on_failure=1", "SIGTRAP", "reads_values",
     "docs/examples/ini_parser_tests.cpp",
     'TR_ASSERT_EQ(file.value("s", "key"), std::optional<std::string>(row.value));', {}),
    ("face_program", "shapes.throws", "shapes::throws", "--gtest_catch_exceptions=0", "SIGABRT",
     "throws", "test_runner/tests/face/face_program.cpp", 'throw std::runtime_error("disk full");',
     {}),
]

SIGNAL = re.compile(r'^Thread \d+ "([^"]*)" received signal (\w+)', re.M)
FRAME = re.compile(r"^#\d+\s+(?:0x[0-9a-f]+ in )?(\S+) \(.*\) at (\S+):(\d+)$", re.M)


def line_of(root, source, text):
    with open(os.path.join(root, source), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.strip() == text:
                return number
    raise SystemExit(f"{source} has no line '{text}'")


def main():
    if len(sys.argv) < 4:
        raise SystemExit(__doc__)
    gdb, root = sys.argv[1], sys.argv[2]
    programs = dict(arg.split("=", 1) for arg in sys.argv[3:])
    if not shutil.which(gdb):
        print(f"skipped: no gdb ({gdb}) on this machine")
        return 77
    failures = 0
    for program, test, our_name, flag, signal, function, source, text, settings in CASES:
        line = line_of(root, source, text)
        argv = [gdb, "-batch", "-nx", "-ex", "set pagination off", "-ex", "run", "-ex", "bt",
                "--args", programs[program], f"--gtest_filter={test}", flag]
        env = {k: os.environ[k] for k in ("PATH", "HOME", "LANG") if k in os.environ}
        env.update(settings)
        proc = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=120)
        out = proc.stdout + proc.stderr
        stopped = SIGNAL.search(out)
        frames = [(m.group(1), m.group(2), int(m.group(3))) for m in FRAME.finditer(out)]
        problem = None
        if not stopped or stopped.group(2) != signal:
            problem = f"no {signal}"
        elif stopped.group(1) != our_name[:15]:
            problem = f"stopped on the thread '{stopped.group(1)}', not the test's"
        elif not any(f.endswith(function) and s.endswith(source) and n == line
                     for f, s, n in frames):
            problem = f"no frame of {function} at {source}:{line}; frames: {frames}"
        if problem:
            failures += 1
            print(f"{test} {flag} {settings}: {problem}\n{out}")
        else:
            print(f"{test} {flag} {settings}: {signal} in {function} at {source}:{line}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
