#!/usr/bin/env python3
"""Builds examples/consumer against the runner one way, as a user would, and
checks the result.

    consumer_test.py WAY WORK_DIR CMAKE CTEST GENERATOR CXX_COMPILER [--regenerate]

WAY is 'subdirectory' (the consumer adds test_runner/ with add_subdirectory) or
'package' (test_runner/ is configured on its own, built and installed into a
fresh prefix, and the consumer finds it with find_package). WORK_DIR keeps the
build trees between runs, so that a second run compiles only what changed; every
run configures them afresh and installs into an emptied prefix.

Checks, each against a file of goldens/:
- package: the files that the install puts under the prefix (installed_files.txt);
- the tests CTest sees in the consumer's build: names, commands, labels and the
  disabled flag (ctest_tests.txt);
- a CTest run with --output-junit: exit status 0 and each test's status in the
  JUnit file (ctest_junit.txt);
- the test program run directly: run.pretty.txt and include_ignored.pretty.txt,
  in the format of golden_driver.py, with the consumer's source directory shown
  as <consumer>.
"""

import difflib
import json
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
REPOSITORY = os.path.dirname(os.path.dirname(HERE))
CONSUMER = os.path.join(REPOSITORY, "examples", "consumer")
RUNNER = os.path.join(REPOSITORY, "test_runner")
GOLDENS = os.path.join(HERE, "goldens")
sys.path.insert(0, os.path.join(RUNNER, "tests", "e2e"))
import golden_driver  # noqa: E402

WAYS = ("subdirectory", "package")


class Checker:
    def __init__(self, regenerate):
        self.regenerate = regenerate
        self.failures = 0

    def compare(self, golden_name, got):
        path = os.path.join(GOLDENS, golden_name)
        if self.regenerate:
            with open(path, "w", encoding="utf-8") as f:
                f.write(got)
            print(f"regenerated {path}")
            return
        with open(path, encoding="utf-8") as f:
            want = f.read()
        if want != got:
            self.failures += 1
            print(f"{golden_name}: differs")
            sys.stdout.writelines(difflib.unified_diff(
                want.splitlines(True), got.splitlines(True), "expected", "actual"))


def run(command, **kwargs):
    """Runs a build step; its output is shown only when it fails."""
    proc = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if proc.returncode != 0:
        print(f"failed ({proc.returncode}): {' '.join(command)}")
        print(proc.stdout + proc.stderr)
        raise SystemExit(1)
    return proc


def configure(cmake, source, build, generator, compiler, *settings):
    # A fresh configuration every run; the objects of the last build stay.
    cache = os.path.join(build, "CMakeCache.txt")
    if os.path.exists(cache):
        os.remove(cache)
    run([cmake, "-S", source, "-B", build, "-G", generator, f"-DCMAKE_CXX_COMPILER={compiler}",
         "-DCMAKE_BUILD_TYPE=Debug", *settings])


def build_consumer(way, work, cmake, generator, compiler, checker):
    build = os.path.join(work, "consumer")
    if way == "subdirectory":
        configure(cmake, CONSUMER, build, generator, compiler,
                  f"-DCONSUMER_RUNNER_SOURCE={RUNNER}")
    else:
        runner_build = os.path.join(work, "runner")
        prefix = os.path.join(work, "prefix")
        shutil.rmtree(prefix, ignore_errors=True)
        configure(cmake, RUNNER, runner_build, generator, compiler,
                  "-DTEST_RUNNER_BUILD_TESTS=OFF")
        run([cmake, "--build", runner_build, "-j", "2"])
        run([cmake, "--install", runner_build, "--prefix", prefix])
        installed = sorted(os.path.relpath(os.path.join(d, f), prefix)
                           for d, _, files in os.walk(prefix) for f in files)
        checker.compare("installed_files.txt", "\n".join(installed) + "\n")
        configure(cmake, CONSUMER, build, generator, compiler, f"-DCMAKE_PREFIX_PATH={prefix}")
    run([cmake, "--build", build, "-j", "2"])
    return build


def ctest_tests(ctest, build, program):
    proc = run([ctest, "--test-dir", build, "-N", "--show-only=json-v1"])
    lines = []
    for test in json.loads(proc.stdout)["tests"]:
        command = ["<program>" if arg == program else arg for arg in test["command"]]
        lines.append(test["name"])
        lines.append("    command: " + json.dumps(command))
        for prop in test["properties"]:
            value = prop["value"]
            if prop["name"] == "WORKING_DIRECTORY":
                value = value.replace(build, "<build>")
            lines.append(f"    {prop['name']}: " + json.dumps(value))
    return "\n".join(lines) + "\n"


def ctest_junit(ctest, build):
    junit = os.path.join(build, "junit.xml")
    proc = subprocess.run([ctest, "--test-dir", build, "--output-junit", junit],
                          capture_output=True, text=True)
    lines = [f"exit status {proc.returncode}"]
    suite = ET.parse(junit).getroot()
    for key in ("tests", "failures", "disabled", "skipped"):
        lines.append(f"{key}: {suite.get(key)}")
    for case in suite.iter("testcase"):
        lines.append(f"{case.get('name')}: {case.get('status')}")
    return "\n".join(lines) + "\n"


def direct_run(program, golden_name, checker):
    path = os.path.join(GOLDENS, golden_name)
    with open(path, "rb") as f:
        header, _, _, _ = golden_driver.parse_golden(f.read())
    status, out, err = golden_driver.run(program, header, {})
    shown = [golden_driver.mask(data, header).replace(CONSUMER.encode() + b"/", b"<consumer>/")
             for data in (out, err)]
    header["exit"] = str(status)
    checker.compare(golden_name, golden_driver.render(header, *shown, None).decode())


def main():
    args = [a for a in sys.argv[1:] if a != "--regenerate"]
    if len(args) != 6 or args[0] not in WAYS:
        raise SystemExit(__doc__)
    way, work, cmake, ctest, generator, compiler = args
    checker = Checker("--regenerate" in sys.argv[1:])
    work = os.path.abspath(os.path.join(work, way))
    os.makedirs(work, exist_ok=True)

    build = build_consumer(way, work, cmake, generator, compiler, checker)
    program = os.path.join(build, "text_math_tests")
    checker.compare("ctest_tests.txt", ctest_tests(ctest, build, program))
    checker.compare("ctest_junit.txt", ctest_junit(ctest, build))
    direct_run(program, "run.pretty.txt", checker)
    direct_run(program, "include_ignored.pretty.txt", checker)
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
