#!/usr/bin/env python3
"""The document that XML_OUTPUT_FILE names, read by an outside JUnit reader.

Runs the fixture program over passing, failing, ignored and should-panic tests
(and, in a second run, tests over their time limit) with the JSON report on
standard output and the JUnit document in the file. The reader from the npm
registry (scripts/junit-reader, test-results-parser) must find in the file
every test of the JSON report, each with its status, its time (the JSON
report's execution time to the millisecond) and its failure message (the first
line of the message that the JSON report shows).

With RETRY_PROGRAM, two runs of it follow over a test that passes on its second
try, one that fails every try, one that always passes, an ignored test and one
that skips itself: without retries, where the document must also be valid
against the JUnit schema of Jenkins' xUnit plugin (data/jenkins_junit.xsd), and
with TEST_RUNNER_RETRIES=2, where the reader must see a flaky test as passed
and a test that never passed failed with its last try's message, its time that
of all its tries.

    junit_reader_test.py REPOSITORY FIXTURE_PROGRAM READER_DIR [RETRY_PROGRAM]
"""

import json
import os
import subprocess
import sys
import tempfile

ENV = {k: v for k, v in os.environ.items()
       if not k.startswith(("TEST_", "FIXTURE_", "XML_OUTPUT", "TESTBRIDGE_"))}
ENV.update(TEST_RUNNER_EXPERIMENTAL="1", FIXTURE_GENERATED="3")

# Tests whose names differ after their suites: the reader reports only that
# part. Messages hold XML's special characters (escapes::tricky_output).
RUNS = [
    (["--test-threads", "2", "fixture::passes", "fixture::fails_assertion",
      "fixture::prints_and", "fixture::throws_runtime_error", "ignored::",
      "panics::as_expected", "panics::but_returns", "escapes::", "generated::"], {}),
    (["--test-threads", "1", "--ensure-time", "fixture::passes", "generated::test_00000"],
     {"TEST_RUNNER_TIME_UNIT": "0,0"}),
]
# The retry program's runs: with and without retries.
RETRY_RUNS = [
    (["--test-threads", "1", "retry::", "skip::"], {}),
    (["--test-threads", "1", "retry::", "skip::"], {"TEST_RUNNER_RETRIES": "2"}),
]
STATUS = {"ok": "PASS", "failed": "FAIL", "ignored": "SKIP"}
SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "jenkins_junit.xsd")

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def expected_message(result):
    """The first line of the failure message that the JSON line shows: the
    runner's own message or reason, or the message after the failure line in
    the output."""
    if result["event"] != "failed":
        return ""
    if "message" in result:
        return result["message"].split("\n")[0]
    if "reason" in result:
        return result["reason"]
    lines = result.get("stdout", "").split("\n")
    at = max(i for i, line in enumerate(lines) if " panicked at " in line)
    return lines[at + 1]


def read_back(repository, reader_dir, path):
    proc = subprocess.run([os.path.join(repository, "scripts", "junit-reader"), path],
                          env=dict(os.environ, JUNIT_READER_DIR=reader_dir),
                          capture_output=True, timeout=600)
    if proc.returncode != 0:
        check(False, f"the reader failed: {proc.stderr.decode(errors='replace')}")
        return []
    return [json.loads(line) for line in proc.stdout.decode().splitlines()]


def check_run(repository, program, reader_dir, args, env):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "test.xml")
        proc = subprocess.run(
            [program, "-Z", "unstable-options", "--format", "json", "--report-time"] + args,
            env=dict(ENV, XML_OUTPUT_FILE=path, **env), capture_output=True, timeout=120)
        check(proc.returncode == 101, f"{args}: exit status {proc.returncode}")
        # Without retries the document holds nothing beyond the schema.
        if "TEST_RUNNER_RETRIES" not in env:
            lint = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, path],
                                  capture_output=True)
            check(lint.returncode == 0,
                  f"{args}: not valid: {lint.stderr.decode(errors='replace')}")
        results = {}
        for line in proc.stdout.decode().splitlines():
            event = json.loads(line)
            if event["type"] == "test" and event["event"] in STATUS:
                results[event["name"].rpartition("::")[2]] = event
        cases = read_back(repository, reader_dir, path)
    read = {case["name"]: case for case in cases}
    check(len(read) == len(cases), f"{args}: names read twice: {sorted(read)}")
    check(sorted(read) == sorted(results),
          f"{args}: the reader found {sorted(read)}, the run reported {sorted(results)}")
    for name, result in sorted(results.items()):
        case = read.get(name)
        if case is None:
            continue
        check(case["status"] == STATUS[result["event"]],
              f"{name}: status {case['status']}, the run said {result['event']}")
        # An ignored test did not run: no time in the JSON report, none in the file.
        want_ms = float(format(result.get("exec_time", 0), ".3f")) * 1000
        if result.get("tries", 1) > 1:
            # The JSON report times the last try, the document all of them.
            check(case["duration"] >= want_ms - 1e-6,
                  f"{name}: {case['duration']} ms for its tries, the last took "
                  f"{result.get('exec_time')} s")
        else:
            check(abs(case["duration"] - want_ms) < 1e-6,
                  f"{name}: {case['duration']} ms, the run said {result.get('exec_time')} s")
        want_message = expected_message(result)
        check((case["failure"] or "") == want_message,
              f"{name}: message {case['failure']!r}, expected {want_message!r}")
    return results


def main():
    if len(sys.argv) not in (4, 5):
        raise SystemExit(__doc__)
    repository, program, reader_dir = sys.argv[1:4]
    runs = [(program, args, env) for args, env in RUNS]
    if len(sys.argv) == 5:
        runs += [(sys.argv[4], args, env) for args, env in RETRY_RUNS]
    seen = {}
    for run_program, args, env in runs:
        for name, result in check_run(repository, run_program, reader_dir, args, env).items():
            seen.setdefault(result["event"], set()).add(name)
            if "reason" in result:
                seen.setdefault("timeout", set()).add(name)
            if result.get("tries", 1) > 1:
                seen.setdefault("retried " + result["event"], set()).add(name)
    # Every kind of test case was read, so the checks above cannot pass empty.
    kinds = ["ok", "failed", "ignored", "timeout"]
    if len(sys.argv) == 5:
        kinds += ["retried ok", "retried failed"]
    for kind in kinds:
        check(seen.get(kind), f"no test case of the kind {kind} was read")
    for failure in failures:
        print(failure)
    print(f"{sum(map(len, seen.values()))} test cases read back, {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
