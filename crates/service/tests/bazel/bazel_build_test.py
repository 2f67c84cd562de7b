#!/usr/bin/env python3
"""Builds and runs github_ingest_tests with Bazel, in its two shards, and checks
what Bazel saw of the run.

    bazel_build_test.py REPOSITORY BAZEL_WORK_DIR

Runs `scripts/bazel test` on the sharded cc_test (test results never taken
from Bazel's cache) and checks: Bazel reports the target passed; both shards
ran; each ingest test ran in exactly one of them; each shard's test.xml is the
program's own JUnit document and its test.log the program's console report
(both compared whole with the files beside this script); each shard created
the shard status file and removed the premature-exit marker.

BAZEL_WORK_DIR holds Bazel itself (installed from npm when missing) and its
output base. Bazel's summary lines are printed.
"""

import difflib
import os
import re
import subprocess
import sys
import time

TARGET = "//crates/service/tests:github_ingest_tests"
SHARDS = ("shard_1_of_2", "shard_2_of_2")
TESTS = {
    "github_ingest_mapping_skips_invalid_rows_and_emits_warnings",
    "github_ingest_tests_computes_new_changed_and_removed_recipients",
}
GOLDENS = os.path.dirname(os.path.abspath(__file__))
# Lines of Bazel's own report worth showing in the test's output.
SUMMARY = re.compile(r"^(//|Executed |INFO: Elapsed time|INFO: Build completed|"
                     r"FAILED|ERROR|  Stats over)")
MASKS = [(re.compile(rb"finished in \d+\.\d\ds"), b"finished in <time>"),
         (re.compile(rb'time="\d+\.\d{3}"'), b'time="<time>"')]


def bazel_env(work_dir):
    # Nothing of a surrounding run's own settings (runner or test driver)
    # reaches Bazel: its tests get theirs from Bazel alone.
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("TEST_", "TESTBRIDGE_", "XML_OUTPUT", "GTEST_"))}
    env["BAZEL_WORK_DIR"] = work_dir
    return env


def bazel(repository, env, *args):
    return subprocess.run([os.path.join(repository, "scripts", "bazel"), *args],
                          cwd=repository, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=1500)


def compare(name, want_path, got):
    with open(want_path, "rb") as f:
        want = f.read()
    for pattern, replacement in MASKS:
        got = pattern.sub(replacement, got)
    if want == got:
        return True
    print(f"{name} differs from {os.path.relpath(want_path)}:")
    sys.stdout.writelines(difflib.unified_diff(
        want.decode(errors="backslashreplace").splitlines(True),
        got.decode(errors="backslashreplace").splitlines(True), "expected", "actual"))
    print()
    return False


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    repository, work_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    env = bazel_env(work_dir)

    started = time.time()
    run = bazel(repository, env, "test", TARGET, "--nocache_test_results", "--color=no",
                "--curses=no")
    took = time.time() - started
    output = run.stdout.decode(errors="backslashreplace")
    print(f"bazel test {TARGET}: exit status {run.returncode} after {took:.0f} s")
    for line in output.splitlines():
        if SUMMARY.match(line):
            print("  " + line)
    if run.returncode != 0:
        print(output)
        return 1

    failures = []
    if not re.search(rf"^{re.escape(TARGET)}\s+PASSED in ", output, re.M):
        failures.append("Bazel did not report the target PASSED")
    if "Executed 1 out of 1 test: 1 test passes." not in output:
        failures.append("Bazel did not report 1 test executed and passing")

    info = bazel(repository, env, "info", "bazel-testlogs")
    if info.returncode != 0:
        print(info.stdout.decode(errors="backslashreplace"))
        return 1
    testlogs = info.stdout.decode().strip().splitlines()[-1]
    target_logs = os.path.join(testlogs, *TARGET[2:].replace(":", "/").split("/"))

    ran_in = {name: [] for name in TESTS}
    for shard in SHARDS:
        folder = os.path.join(target_logs, shard)
        xml_path = os.path.join(folder, "test.xml")
        if not os.path.exists(xml_path) or os.path.getmtime(xml_path) < started - 1:
            failures.append(f"{shard} did not run: no fresh {xml_path}")
            continue
        with open(xml_path, "rb") as f:
            xml = f.read()
        with open(os.path.join(folder, "test.log"), "rb") as f:
            log = f.read()
        for name in re.findall(rb'<testcase classname="[^"]*" name="([^"]+)"', xml):
            ran_in.setdefault(name.decode(), []).append(shard)
        if not compare(f"{shard}/test.xml", os.path.join(GOLDENS, f"{shard}.xml"), xml):
            failures.append(f"{shard}/test.xml is not the program's JUnit document")
        if not compare(f"{shard}/test.log", os.path.join(GOLDENS, f"{shard}.log"), log):
            failures.append(f"{shard}/test.log is not the program's report")
        if not os.path.exists(os.path.join(folder, "test.shard")):
            failures.append(f"{shard}: the program did not create the shard status file")
        if os.path.exists(os.path.join(folder, "test.exited_prematurely")):
            failures.append(f"{shard}: the program left the premature-exit marker")
    for name, shards in sorted(ran_in.items()):
        print(f"  {name}: {', '.join(shards) or 'no shard'}")
        if len(shards) != 1:
            failures.append(f"{name} ran in {len(shards)} shards, not exactly one")

    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
