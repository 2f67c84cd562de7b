#!/usr/bin/env python3
"""TestRunnerDiscover in a project of its own, as a user builds it: two
programs that list a test of the same name, and an edit of the arguments of a
discovery between two builds.

    discovery_project_test.py WORK_DIR CMAKE CTEST GENERATOR CXX_COMPILER

Each step configures (or edits) the project in WORK_DIR, builds it and compares
what CTest then holds (names, labels, whether CTest warned) with the step's
expectation:
1. first_tests discovered with the label "first", second_tests with "second":
   each program keeps its own labels; the test "shared" of second_tests, whose
   name first_tests took, is "second_tests.shared", with a warning.
2. The first discovery's arguments edited (TEST_PREFIX "one.", the label
   "changed"), then only a build: the next CTest sees the new names and labels,
   and no clash is left.
"""

import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
RUNNER_CMAKE_DIR = os.path.join(os.path.dirname(os.path.dirname(HERE)), "cmake")
PROJECT_DIR = os.path.join(HERE, "project")

WARNING = ("test_runner_discover_tests: tests of second_tests have the names of tests of "
           "other programs")
STEPS = [
    ("first build",
     "PROPERTIES LABELS first",
     {"only_first": ["first", "unit"],
      "shared": ["first", "unit"],
      "only_second": ["second", "unit"],
      "second_tests.shared": ["second", "unit"]},
     True),
    ("arguments edited",
     'TEST_PREFIX "one." PROPERTIES LABELS changed',
     {"one.only_first": ["changed", "unit"],
      "one.shared": ["changed", "unit"],
      "only_second": ["second", "unit"],
      "shared": ["second", "unit"]},
     False),
]


def run(command, **kwargs):
    proc = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if proc.returncode != 0:
        print(f"failed ({proc.returncode}): {' '.join(command)}\n{proc.stdout}{proc.stderr}")
        raise SystemExit(1)
    return proc


def write_project(source, first_arguments):
    with open(os.path.join(PROJECT_DIR, "CMakeLists.txt.in"), encoding="utf-8") as f:
        text = f.read()
    text = (text.replace("@RUNNER_CMAKE_DIR@", RUNNER_CMAKE_DIR)
                .replace("@PROJECT_DIR@", PROJECT_DIR)
                .replace("@FIRST_ARGUMENTS@", first_arguments))
    with open(os.path.join(source, "CMakeLists.txt"), "w", encoding="utf-8") as f:
        f.write(text)


def ctest_tests(ctest, build):
    """(sorted [(name, labels)], whether CTest warned of the clash)."""
    proc = run([ctest, "--test-dir", build, "-N", "--show-only=json-v1"])
    tests = []
    for test in json.loads(proc.stdout)["tests"]:
        labels = [p["value"] for p in test["properties"] if p["name"] == "LABELS"]
        tests.append((test["name"], labels[0] if labels else []))
    return sorted(tests), WARNING in " ".join(proc.stderr.split())


def main():
    if len(sys.argv) != 6:
        raise SystemExit(__doc__)
    work, cmake, ctest, generator, compiler = sys.argv[1:]
    work = os.path.abspath(work)
    shutil.rmtree(work, ignore_errors=True)
    source = os.path.join(work, "source")
    build = os.path.join(work, "build")
    os.makedirs(source)
    failures = 0
    for number, (title, first_arguments, want_tests, want_warning) in enumerate(STEPS):
        write_project(source, first_arguments)
        if number == 0:
            run([cmake, "-S", source, "-B", build, "-G", generator,
                 f"-DCMAKE_CXX_COMPILER={compiler}", "-DCMAKE_BUILD_TYPE=Debug"])
        # Only a build, as a user runs it after an edit: the build configures anew.
        run([cmake, "--build", build])
        got_tests, got_warning = ctest_tests(ctest, build)
        if got_tests != sorted(want_tests.items()):
            failures += 1
            print(f"{title}: CTest holds\n  {got_tests}\nexpected\n  {want_tests}")
        if got_warning != want_warning:
            failures += 1
            print(f"{title}: CTest {'warned' if got_warning else 'did not warn'} of the clash")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
