#!/usr/bin/env python3
"""How the listing script of TestRunnerDiscover (TestRunnerAddTests.cmake, run as
after a build) reacts to programs that fail, hang or print something else than
a listing, and what it writes for extra arguments and properties that hold
semicolons and brackets, and for a program without tests.

    listing_script_test.py CMAKE ADD_TESTS_SCRIPT
"""

import os
import re
import subprocess
import sys
import tempfile

# What every CTest file holds before and after its tests: the function that
# takes a name for a test (the name, or the program's name in front of it when
# another program's test took the name), and the warning about names so taken.
TESTS_FILE_HEADER = (
    'set(_test_runner_renamed "")\n'
    "function(_test_runner_take name renamed)\n"
    '  get_property(owner GLOBAL PROPERTY "test_runner:${name}")\n'
    "  if(owner)\n"
    '    set(_test_runner_renamed "${_test_runner_renamed}\\n  ${name} (${owner}) -> '
    '${renamed}" PARENT_SCOPE)\n'
    '    set(name "${renamed}")\n'
    "  else()\n"
    '    set_property(GLOBAL PROPERTY "test_runner:${name}" [[program]])\n'
    "  endif()\n"
    '  set(_test_runner_name "${name}" PARENT_SCOPE)\n'
    "endfunction()\n")
TESTS_FILE_FOOTER = (
    'if(NOT _test_runner_renamed STREQUAL "")\n'
    '  message(WARNING "test_runner_discover_tests: tests of " [[program]] " have the "\n'
    '          "names of tests of other programs; CTest names them so:" '
    '"${_test_runner_renamed}"\n'
    '          "\\nGive the programs a TEST_PREFIX each to name them yourself.")\n'
    "endif()\n")
# A test that skips itself shows as skipped: the summary of a run of one
# ignored test, in each format.
SKIPPED = ('[[test result: ok\\. 0 passed. 0 failed. 1 ignored. ;'
           '"event": "ok", "passed": 0, "failed": 0, "ignored": 1,;'
           'failures="0" tests="1" skipped="1"]]')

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
     "  Listing the tests of <tmp>/program: line 1 of what the listing\n"
     "  printed to standard output is no entry of a listing:\n\n"
     "    'old: test'\n"
     "    command: <tmp>/program --list --format terse (with TEST_RUNNER_LIST_TYPES=1)\n\n"
     "  Something in the program printed it besides the listing (a static\n"
     "  initialiser, before main), or the program was built on another version of\n"
     "  the runner.\n"
     "Call Stack (most recent call first):\n"
     "  <script>:<line> (test_runner_write_tests_file)\n\n\n",
     None),
    ("output before the listing",
     LISTING.format(ignored="echo 'hello from a static initialiser'",
                    all="printf 'hello from a static initialiser\\na: test unit\\n'"), "", "", 1,
     "CMake Error at <script>:<line> (message):\n"
     "  Listing the tests of <tmp>/program: line 1 of what the listing\n"
     "  printed to standard output is no entry of a listing:\n\n"
     "    'hello from a static initialiser'\n"
     "    command: <tmp>/program --list --format terse (with TEST_RUNNER_LIST_TYPES=1)\n\n"
     "  Something in the program printed it besides the listing (a static\n"
     "  initialiser, before main), or the program was built on another version of\n"
     "  the runner.\n"
     "Call Stack (most recent call first):\n"
     "  <script>:<line> (test_runner_write_tests_file)\n\n\n",
     None),
    ("arguments and properties with semicolons and brackets",
     LISTING.format(ignored="echo 'b;c: test doc'",
                    all="printf 'a: test unit\\nb;c: test doc\\n'"),
     "a%3Bb;%5Bc", "LABELS;x%3By;TIMEOUT;7", 0, "",
     TESTS_FILE_HEADER +
     "_test_runner_take([[a]] [[program.a]])\n"
     'add_test("${_test_runner_name}" [[<tmp>/program]] --exact [[a;b]] [[[c]] -- [[a]])\n'
     'set_tests_properties("${_test_runner_name}" PROPERTIES WORKING_DIRECTORY [[<tmp>]] '
     "LABELS [[unit;x;y]] SKIP_REGULAR_EXPRESSION " + SKIPPED + " TIMEOUT [[7]])\n"
     "_test_runner_take([[b;c]] [[program.b;c]])\n"
     'add_test("${_test_runner_name}" [[<tmp>/program]] --exact [[a;b]] [[[c]] -- [[b;c]])\n'
     'set_tests_properties("${_test_runner_name}" PROPERTIES WORKING_DIRECTORY [[<tmp>]] '
     "LABELS [[doc;x;y]] SKIP_REGULAR_EXPRESSION " + SKIPPED +
     " DISABLED TRUE TIMEOUT [[7]])\n" + TESTS_FILE_FOOTER),
    ("no tests",
     "true", "", "", 0, "", TESTS_FILE_HEADER + TESTS_FILE_FOOTER),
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
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    cmake, script = sys.argv[1:3]
    ok = True
    for case in CASES:
        ok = run_case(cmake, script, case) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
