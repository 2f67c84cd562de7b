#!/usr/bin/env python3
"""The file that XML_OUTPUT_FILE names, and the other settings of a test driver,
in real runs of the fixture program: one scenario per call.

    xml_output_file_test.py FIXTURE_PROGRAM SCENARIO

schema   Runs with failures of every kind, ignored tests, awkward output, no
         capture and time limits each give a document that xmllint finds valid
         against the JUnit schema of Jenkins' xUnit plugin
         (data/jenkins_junit.xsd), with every test case's time in seconds
         with three decimals.
killed   A run killed (SIGKILL) while a test runs leaves no file at the path,
         and no temporary file beside it: an earlier run's file there is gone
         as soon as the run starts.
crashed  A test that aborts the process leaves nothing either.
bytes    Paths and the filter are bytes: the document, the shard status file
         and the premature-exit marker at paths that are not valid UTF-8 are
         written (the marker removed at the end, and left by a crash), and a
         filter that is not valid UTF-8 selects by its bytes.
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMA = os.path.join(HERE, "data", "jenkins_junit.xsd")
# Nothing of the caller's own runner, fixture or test-driver settings.
ENV = {k: v for k, v in os.environ.items()
       if not k.startswith(("TEST_", "FIXTURE_", "XML_OUTPUT", "TESTBRIDGE_"))}
ENV["FIXTURE_GENERATED"] = "3"

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(args, env=None, timeout=120):
    return subprocess.run([PROGRAM] + args, env=dict(ENV, **(env or {})),
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)


def schema():
    runs = [
        ["--test-threads", "1", "fixture::", "panics::", "ignored::", "escapes::", "big::"],
        ["--test-threads", "2", "--include-ignored", "fixture::passes", "ignored::"],
        ["--test-threads", "1", "--nocapture", "fixture::fails_assertion", "fixture::prints"],
        ["--test-threads", "1", "--ensure-time", "fixture::passes", "escapes::"],
        ["--exact", "no::such::test"],
    ]
    times = re.compile(rb'<test(?:suites|suite|case) [^>]*?time="([^"]*)"')
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "test.xml")
        for args in runs:
            env = {"XML_OUTPUT_FILE": path, "TEST_RUNNER_EXPERIMENTAL": "1",
                   "TEST_RUNNER_TIME_UNIT": "0,0", "FIXTURE_OUTPUT_MIB": "0"}
            proc = run(["-Z", "unstable-options"] + args, env)
            check(proc.returncode in (0, 101), f"{args}: exit status {proc.returncode}")
            if not os.path.exists(path):
                check(False, f"{args}: no document")
                continue
            lint = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, path],
                                  capture_output=True)
            check(lint.returncode == 0,
                  f"{args}: not valid: {lint.stderr.decode(errors='replace')}")
            with open(path, "rb") as f:
                document = f.read()
            found = times.findall(document)
            check(len(found) >= 2, f"{args}: {len(found)} times in {document[:300]!r}")
            for value in found:
                check(re.fullmatch(rb"\d+\.\d{3}", value), f"{args}: time {value!r}")


def wait_for(proc, text, limit):
    """Reads the program's standard output until text appears."""
    seen = b""
    deadline = time.monotonic() + limit
    while text not in seen and time.monotonic() < deadline:
        chunk = os.read(proc.stdout.fileno(), 4096)
        if not chunk:
            break
        seen += chunk
    return text in seen


def killed():
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "test.xml")
        with open(path, "w") as f:
            f.write("<testsuites><!-- an earlier run's document --></testsuites>\n")
        proc = subprocess.Popen(
            [PROGRAM, "--test-threads", "1", "fixture::passes", "slow::sleeps"],
            env=dict(ENV, XML_OUTPUT_FILE=path, FIXTURE_SLOW_MS="60000"),
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            # The slow test is the second: once the first result is out the
            # run is well under way.
            check(wait_for(proc, b"test fixture::passes ... ok\n", 60),
                  "the run did not get to its first result")
            check(os.listdir(tmp) == [], f"while the run goes on: {os.listdir(tmp)}")
        finally:
            proc.send_signal(signal.SIGKILL)
            proc.wait(timeout=60)
            proc.stdout.close()
        check(proc.returncode == -signal.SIGKILL, f"exit status {proc.returncode}")
        check(os.listdir(tmp) == [], f"left behind: {os.listdir(tmp)}")


def crashed():
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "test.xml")
        proc = run(["--test-threads", "1", "fixture::passes", "fatal::aborts"],
                   {"XML_OUTPUT_FILE": path})
        check(proc.returncode not in (0, 101), f"exit status {proc.returncode}")
        check(b"about to abort" in proc.stdout + proc.stderr, "the test did not run")
        check(os.listdir(tmp) == [], f"left behind: {os.listdir(tmp)}")


def bytes_():
    with tempfile.TemporaryDirectory() as tmp:
        folder = os.fsencode(tmp)
        xml = folder + b"/r\xe9sultats.xml"
        status = folder + b"/\xff.shard"
        marker = folder + b"/\xfe.exited"
        env = {k.encode(): v.encode() for k, v in ENV.items()}
        env.update({b"XML_OUTPUT_FILE": xml, b"TEST_SHARD_STATUS_FILE": status,
                    b"TEST_PREMATURE_EXIT_FILE": marker, b"TEST_TOTAL_SHARDS": b"1",
                    b"TEST_SHARD_INDEX": b"0"})
        proc = subprocess.run([PROGRAM, "fixture::passes"], env=env, capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=120)
        check(proc.returncode == 0, f"exit status {proc.returncode}: {proc.stderr!r}")
        check(os.path.exists(xml), "no document at a path that is not UTF-8")
        check(os.path.exists(status), "no shard status file at a path that is not UTF-8")
        check(not os.path.exists(marker), "the premature-exit marker was left")
        if os.path.exists(xml):
            with open(xml, "rb") as f:
                check(b'name="passes"' in f.read(), "the document misses the test")
        check(sorted(os.listdir(folder)) == sorted([b"r\xe9sultats.xml", b"\xff.shard"]),
              f"the folder holds {os.listdir(folder)}")

        # A run that dies leaves the marker where the setting said.
        proc = subprocess.run([PROGRAM, "fatal::aborts"], env=env, capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=120)
        check(os.path.exists(marker), "no premature-exit marker at a path that is not UTF-8")

        env[b"TESTBRIDGE_TEST_ONLY"] = b"fixture::pass\xe9"
        proc = subprocess.run([PROGRAM, "--test-threads", "1"], env=env, capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=120)
        check(b"\nrunning 0 tests\n" in proc.stdout,
              f"the filter was not used: {proc.stdout[:200]!r}")


SCENARIOS = {"schema": schema, "killed": killed, "crashed": crashed, "bytes": bytes_}


def main():
    global PROGRAM
    if len(sys.argv) != 3 or sys.argv[2] not in SCENARIOS:
        raise SystemExit(__doc__)
    PROGRAM = sys.argv[1]
    SCENARIOS[sys.argv[2]]()
    for failure in failures:
        print(failure)
    print(f"{sys.argv[2]}: {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
