#!/usr/bin/env python3
"""Checks TestRunnerDiscover from outside.

1. What CTest holds for the discovered tests of odd_names_program (label
   "discover"): every test's command and properties, against discovered.txt.
   The command is the argument vector the program receives, so a name that
   lost or gained a character on its way through CMake shows here.
2. How the listing script (TestRunnerAddTests.cmake, run as after a build)
   reacts to programs that fail, hang or print something else than a listing,
   and what it writes for extra arguments and properties that hold semicolons
   and brackets, and for a program without tests.

    discovery_test.py CTEST CMAKE BUILD_DIR PROGRAM ADD_TESTS_SCRIPT [--regenerate]

BUILD_DIR is the build directory of odd_names_program, PROGRAM its path.
"""

import difflib
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GOLDEN = os.path.join(HERE, "discovered.txt")


def ctest_view(ctest, build_dir, program):
    proc = subprocess.run([ctest, "--test-dir", build_dir, "-N", "-L", "^discover$",
                           "--show-only=json-v1"], capture_output=True, check=True)
    tests = json.loads(proc.stdout)["tests"]
    lines = []
    for test in tests:
        command = ["<program>" if arg == program else arg for arg in test["command"]]
        lines.append(test["name"])
        lines.append("    command: " + json.dumps(command, ensure_ascii=False))
        for prop in test["properties"]:
            value = prop["value"]
            if prop["name"] == "WORKING_DIRECTORY":
                value = value.replace(build_dir, "<build>")
            lines.append(f"    {prop['name']}: " + json.dumps(value, ensure_ascii=False))
    return "\n".join(lines) + "\n"


def check_ctest_view(ctest, build_dir, program, regenerate):
    got = ctest_view(ctest, build_dir, program)
    if regenerate:
        with open(GOLDEN, "w", encoding="utf-8") as f:
            f.write(got)
        print(f"regenerated {GOLDEN}")
        return True
    with open(GOLDEN, encoding="utf-8") as f:
        want = f.read()
    if got == want:
        return True
    sys.stdout.writelines(difflib.unified_diff(want.splitlines(True), got.splitlines(True),
                                               "expected", "actual"))
    return False


# Each case: a program (a shell script body), the encoded extra arguments and
# properties, the expected exit status of the script, its standard error with
# paths and line numbers masked, and the CTest file it writes (None: none).
LISTING = 'case "$*" in *--ignored*) {ignored} ;; *) {all} ;; esac'
CASES = [
    ("failing program",
     'echo "boom on $*"; exit 3', "", "", 1,
     "CMake Error at <script>:<line> (message):\n"
     "  Listing the tests of <tmp>/program failed: 3\n\n"
     "    command: <tmp>/program --list --format terse --ignored\n"
     "    output:\n\n"
     "  boom on --list --format terse --ignored\n\n"
     "Call Stack (most recent call first):\n"
     "  <script>:<line> (_test_runner_listing)\n"
     "  <script>:<line> (test_runner_write_tests_file)\n\n\n",
     None),
    ("hanging program",
     "sleep 10", "", "", 1,
     "CMake Error at <script>:<line> (message):\n"
     "  Listing the tests of <tmp>/program failed: Process terminated\n"
     "  due to timeout\n\n"
     "    command: <tmp>/program --list --format terse --ignored\n"
     "    output:\n\n"
     "Call Stack (most recent call first):\n"
     "  <script>:<line> (_test_runner_listing)\n"
     "  <script>:<line> (test_runner_write_tests_file)\n\n\n",
     None),
    ("listing without types",
     LISTING.format(ignored="true", all="echo 'old: test'"), "", "", 1,
     "CMake Error at <script>:<line> (message):\n"
     "  Listing the tests of <tmp>/program: unexpected line 'old: test'\n"
     "  (a program built on another version of the runner?)\n"
     "Call Stack (most recent call first):\n"
     "  <script>:<line> (test_runner_write_tests_file)\n\n\n",
     None),
    ("arguments and properties with semicolons and brackets",
     LISTING.format(ignored="echo 'b;c: test doc'",
                    all="printf 'a: test unit\\nb;c: test doc\\n'"),
     "a%3Bb;%5Bc", "LABELS;x%3By;TIMEOUT;7", 0, "",
     "add_test([[a]] [[<tmp>/program]] --exact [[a;b]] [[[c]] -- [[a]])\n"
     "set_tests_properties([[a]] PROPERTIES WORKING_DIRECTORY [[<tmp>]] "
     "LABELS [[unit;x;y]] TIMEOUT [[7]])\n"
     "add_test([[b;c]] [[<tmp>/program]] --exact [[a;b]] [[[c]] -- [[b;c]])\n"
     "set_tests_properties([[b;c]] PROPERTIES WORKING_DIRECTORY [[<tmp>]] "
     "LABELS [[doc;x;y]] DISABLED TRUE TIMEOUT [[7]])\n"),
    ("no tests",
     "true", "", "", 0, "", ""),
]


def run_case(cmake, script, case):
    title, body, extra_args, properties, want_status, want_err, want_file = case
    with tempfile.TemporaryDirectory() as tmp:
        program = os.path.join(tmp, "program")
        with open(program, "w") as f:
            f.write("#!/bin/sh\n" + body + "\n")
        os.chmod(program, 0o755)
        tests_file = os.path.join(tmp, "tests.cmake")
        params = os.path.join(tmp, "params.cmake")
        values = {"EXECUTABLE": program, "EMULATOR": "", "TESTS_FILE": tests_file,
                  "TEST_PREFIX": "", "TEST_SUFFIX": "", "WORKING_DIRECTORY": tmp,
                  "DISCOVERY_TIMEOUT": "1", "ENCODED_EXTRA_ARGS": extra_args,
                  "ENCODED_PROPERTIES": properties}
        with open(params, "w") as f:
            for name, value in values.items():
                f.write(f"set(TEST_RUNNER_{name} [==[{value}]==])\n")
        proc = subprocess.run([cmake, f"-DTEST_RUNNER_PARAMS={params}", "-P", script],
                              capture_output=True, text=True, cwd=tmp)
        err = proc.stderr.replace(script, "<script>").replace(tmp, "<tmp>")
        err = re.sub(r"<script>:\d+ ", "<script>:<line> ", err)
        got_file = None
        if os.path.exists(tests_file):
            with open(tests_file) as f:
                got_file = f.read().replace(tmp, "<tmp>")
    failures = []
    if proc.returncode != want_status:
        failures.append(f"exit status {proc.returncode}, expected {want_status}")
    for what, want, got in (("stderr", want_err, err), ("CTest file", want_file, got_file)):
        if want != got:
            failures.append(f"{what}:\n  expected {want!r}\n  actual   {got!r}")
    for failure in failures:
        print(f"{title}: {failure}")
    return not failures


def main():
    if len(sys.argv) < 6:
        raise SystemExit(__doc__)
    ctest, cmake, build_dir, program, script = sys.argv[1:6]
    ok = check_ctest_view(ctest, build_dir, program, "--regenerate" in sys.argv[6:])
    for case in CASES:
        ok = run_case(cmake, script, case) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
