#!/usr/bin/env python3
"""Runs of the fixture program under load and faults that goldens cannot pin down.

    fault_scenarios_test.py FIXTURE_PROGRAM SCENARIO

Scenarios:
  many-tests       10,000 generated tests in parallel: every result is reported
                   exactly once and the tally adds up.
  big-output       a failing test that prints 100 MiB with capture on: the report
                   holds all of it, and the peak memory of the process stays
                   under OUTPUT_BOUND_FACTOR times the output plus 64 MiB.
  pipe-closed      the reader of standard output goes away in the middle of a
                   run: one error line on standard error, exit status 101.
  log-fails        the log file cannot take a line (/dev/full): one error line,
                   exit status 101.
  still-running    a test that runs past 60 seconds in parallel mode gets the
                   still-running notice once, and the run still ends normally.
"""

import json
import os
import resource
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import golden_driver  # noqa: E402  (the clean environment of the programs it runs)

# Captured output lives in the test's buffer, moves into the tally, and is
# decoded once and gathered into the failure section when the report is written.
OUTPUT_BOUND_FACTOR = 4
MIB = 1024 * 1024


def fail(message):
    print(message)
    sys.exit(1)


def environment(**settings):
    """The clean environment of the goldens with the given settings: nothing of the
    caller's runner or fixture settings, shards, filters or files of a test driver."""
    env = golden_driver.clean_environment()
    env.update(settings)
    return env


def many_tests(program):
    count = 10000
    env = environment(TEST_RUNNER_EXPERIMENTAL="1", FIXTURE_GENERATED=str(count))
    proc = subprocess.run([program, "-Z", "unstable-options", "--format", "json",
                           "--test-threads", "8", "generated::"],
                          env=env, capture_output=True, timeout=600)
    if proc.returncode != 0:
        fail(f"exit status {proc.returncode}: {proc.stderr[-2000:]!r}")
    events = [json.loads(line) for line in proc.stdout.decode().splitlines()]
    started = [e["name"] for e in events if e["type"] == "test" and e["event"] == "started"]
    results = [e["name"] for e in events if e["type"] == "test" and e["event"] == "ok"]
    expected = {f"generated::test_{i:05d}" for i in range(count)}
    if len(started) != count or set(started) != expected:
        fail(f"{len(started)} started events, {len(set(started))} distinct")
    if len(results) != count or set(results) != expected:
        fail(f"{len(results)} results, {len(set(results))} distinct")
    suite = events[-1]
    if (suite["event"], suite["passed"], suite["failed"], suite["ignored"]) != ("ok", count, 0, 0):
        fail(f"summary {suite}")
    print(f"{count} tests: each started and reported once; tally {suite['passed']} passed")


def big_output(program):
    mib = 100
    env = environment(FIXTURE_OUTPUT_MIB=str(mib))
    proc = subprocess.Popen([program, "--test-threads", "1", "big::"], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = proc.communicate(timeout=600)
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024
    if proc.returncode != 101:
        fail(f"exit status {proc.returncode}: {err[-2000:]!r}")
    expected_block = b"x" * (mib * MIB) + b"\nend\n"
    if out.count(expected_block) != 1 or b"test result: FAILED. 0 passed; 1 failed" not in out:
        fail("the report does not hold the whole output once")
    bound = OUTPUT_BOUND_FACTOR * mib * MIB + 64 * MIB
    print(f"{mib} MiB of output: peak memory {peak / MIB:.0f} MiB, bound {bound / MIB:.0f} MiB")
    if os.environ.get("PROJECT_SANITIZE"):
        # Sanitizers keep shadow memory and quarantines of their own.
        print("sanitized build: the bound is not checked")
    elif peak > bound:
        fail("peak memory over the bound")


def pipe_closed(program):
    env = environment(FIXTURE_GENERATED="20000")
    proc = subprocess.Popen([program, "--test-threads", "2", "generated::"], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    first = proc.stdout.read(4096)
    proc.stdout.close()
    err = proc.stderr.read()
    status = proc.wait(timeout=600)
    if not first.startswith(b"\nrunning 20000 tests\n"):
        fail(f"unexpected start {first[:100]!r}")
    if status != 101 or err != b"error: io error when listing tests: Broken pipe (os error 32)\n":
        fail(f"exit status {status}, standard error {err!r}")
    print("reader gone mid-run: one error line, exit status 101")


def log_fails(program):
    proc = subprocess.run([program, "--test-threads", "1", "--logfile", "/dev/full",
                           "fixture::passes"], env=environment(), capture_output=True, timeout=60)
    want_err = b"error: io error when listing tests: No space left on device (os error 28)\n"
    if proc.returncode != 101 or proc.stderr != want_err:
        fail(f"exit status {proc.returncode}, standard error {proc.stderr!r}")
    print("log file full: one error line, exit status 101")


def still_running(program):
    env = environment(FIXTURE_SLOW_MS="70000")
    proc = subprocess.run([program, "--test-threads", "2", "slow::", "fixture::passes"],
                          env=env, capture_output=True, timeout=300)
    out = proc.stdout.decode()
    notice = "test slow::sleeps has been running for over 60 seconds\n"
    if proc.returncode != 0 or out.count(notice) != 1:
        fail(f"exit status {proc.returncode}, output {out!r}")
    if not out.index(notice) < out.index("test slow::sleeps ... ok"):
        fail("notice after the result")
    print("slow test: one still-running notice, then its result")


SCENARIOS = {
    "many-tests": many_tests,
    "big-output": big_output,
    "pipe-closed": pipe_closed,
    "log-fails": log_fails,
    "still-running": still_running,
}

if __name__ == "__main__":
    SCENARIOS[sys.argv[2]](sys.argv[1])
