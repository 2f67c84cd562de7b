#!/usr/bin/env python3
"""Supervised runs in parallel, where the order of events varies from run to run:
checked by what must hold whatever the order, rather than by goldens.

  - every selected test is reported exactly once (one "started" and one result
    line in JSON, one log line, one testcase in the JUnit file), the tests that
    end their worker with the line that says how, the others as they are;
  - tests that ran beside a crash run again and pass; a kill that no test
    caused is told on standard error;
  - the JUnit file validates against data/jenkins_junit.xsd, the premature-exit file is
    gone, and the worker ends with its supervisor.

    supervision_test.py SUPERVISED_PROGRAM
"""

import json
import os
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMA = os.path.join(HERE, "data", "jenkins_junit.xsd")
PROGRAM = sys.argv[1]
sys.path.insert(0, HERE)
import golden_driver  # noqa: E402  (the clean environment of the programs it runs)
from processes import children_of, wait_for  # noqa: E402

# Nothing of the caller's settings (a test driver's shard or filter, the runner's
# own) reaches the program.
ENV = golden_driver.clean_environment()
ENV.update(TEST_RUNNER_EXPERIMENTAL="1")

ENDINGS = {
    "crash::aborts": "error: test crashed: signal 6 (SIGABRT)\n",
    "crash::calls_exit": "error: test ended the process with exit status 3\n",
    "crash::calls_underscore_exit": "error: test ended the process with exit status 4\n",
    "crash::hangs": "error: test timed out after 1s\n",
    "crash::is_killed": "error: test crashed: signal 9 (SIGKILL)\n",
    "crash::overflows_its_stack": "error: test crashed: signal 11 (SIGSEGV)\n",
    "crash::segfaults": "error: test crashed: signal 11 (SIGSEGV)\n",
    "crash::throws_in_noexcept": "error: test crashed: signal 6 (SIGABRT)\n",
}
PASSING = {"plain::passes", "slow::first", "slow::second"}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run_json(args, env_extra, tmp):
    """Runs with --format json, the log file and the driver files; gives the
    exit status, the events, standard error and the files' contents."""
    paths = {name: os.path.join(tmp, name) for name in ("log.txt", "test.xml", "exited")}
    env = dict(ENV, XML_OUTPUT_FILE=paths["test.xml"], TEST_PREMATURE_EXIT_FILE=paths["exited"],
               **env_extra)
    argv = [PROGRAM, "-Z", "unstable-options", "--format", "json", "--logfile",
            paths["log.txt"]] + args
    proc = subprocess.run(argv, env=env, capture_output=True, timeout=240)
    out = proc.stdout.decode()
    out = out.removeprefix("warning: `--logfile` is deprecated")
    events = [json.loads(line) for line in out.splitlines()]
    files = {}
    for name, path in paths.items():
        files[name] = open(path, encoding="utf-8").read() if os.path.exists(path) else None
    return proc.returncode, events, proc.stderr.decode(), files


def check_run(what, args, env_extra, expected):
    """expected: name -> "ok", or the line its failure output must end with, or
    "failed" for an ordinary failure."""
    with tempfile.TemporaryDirectory() as tmp:
        status, events, err, files = run_json(args, env_extra, tmp)
        check(status == 101, f"{what}: exit status {status}")
        started = [e["name"] for e in events if e["type"] == "test" and e["event"] == "started"]
        results = [e for e in events if e["type"] == "test" and e["event"] != "started"]
        check(sorted(started) == sorted(expected), f"{what}: started {sorted(started)}")
        check(sorted(r["name"] for r in results) == sorted(expected),
              f"{what}: results for {sorted(r['name'] for r in results)}")
        for result in results:
            want = expected.get(result["name"])
            if want == "ok":
                check(result["event"] == "ok", f"{what}: {result}")
            elif want == "failed":
                check(result["event"] == "failed", f"{what}: {result}")
            elif want is not None:
                check(result["event"] == "failed" and result.get("stdout", "").endswith(want),
                      f"{what}: {result['name']} ended with {result.get('stdout', '')[-80:]!r}")
        summary = events[-1] if events else {}
        check(summary.get("type") == "suite" and
              summary.get("passed") == sum(1 for v in expected.values() if v == "ok"),
              f"{what}: summary {summary}")
        log_lines = (files["log.txt"] or "").splitlines()
        check(sorted(line.split(" ", 1)[1] for line in log_lines) == sorted(expected),
              f"{what}: log file {log_lines}")
        check(files["exited"] is None, f"{what}: the premature-exit file is left")
        xml = files["test.xml"] or ""
        check(xml.count("<testcase ") == len(expected), f"{what}: {xml.count('<testcase ')} "
              f"testcases in the JUnit file")
        lint = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA,
                               os.path.join(tmp, "test.xml")], capture_output=True)
        check(lint.returncode == 0, f"{what}: the JUnit file does not validate: {lint.stderr!r}")
        return err


# Everything at once, four at a time: each test that ends its worker is named,
# whatever ran beside it.
all_tests = dict(ENDINGS, **{name: "ok" for name in PASSING}, **{"plain::fails": "failed"})
check_run("all, 4 at a time", ["--test-threads", "4"], {"TEST_RUNNER_TIMEOUT": "1"}, all_tests)

# A kill leaves no trace: the tests beside it run again one at a time, and the
# one that dies alone is named; the others pass once.
check_run("a kill beside slow tests", ["--test-threads", "3", "crash::is_killed", "slow::"],
          {"TEST_RUNNER_SUPERVISE": "1", "SUPERVISED_SLOW_MS": "500"},
          {"crash::is_killed": ENDINGS["crash::is_killed"], "slow::first": "ok",
           "slow::second": "ok"})
check_run("a crash beside slow tests", ["--test-threads", "3", "crash::segfaults", "slow::"],
          {"TEST_RUNNER_SUPERVISE": "1", "SUPERVISED_SLOW_MS": "500"},
          {"crash::segfaults": ENDINGS["crash::segfaults"], "slow::first": "ok",
           "slow::second": "ok"})

# A worker killed from outside while two tests run: they run again alone, pass,
# and standard error says what happened; the run fails.
with tempfile.TemporaryDirectory() as tmp:
    env = dict(ENV, TEST_RUNNER_SUPERVISE="1", SUPERVISED_SLOW_MS="1500")
    proc = subprocess.Popen([PROGRAM, "--test-threads", "2", "slow::"], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    workers = wait_for(lambda: children_of(proc.pid), 10)
    time.sleep(0.5)
    for worker in workers:
        os.kill(worker, signal.SIGKILL)
    out, err = proc.communicate(timeout=60)
    check(proc.returncode == 101, f"killed from outside: exit status {proc.returncode}")
    check(out.count(b"test slow::first ... ok\n") == 1 and
          out.count(b"test slow::second ... ok\n") == 1, f"killed from outside: {out!r}")
    check(err == b"error: the worker process ended (signal 9 (SIGKILL)) while 2 tests ran, "
                 b"and none of them ended it when run again alone\n",
          f"killed from outside: standard error {err!r}")

# The worker ends with its supervisor.
proc = subprocess.Popen([PROGRAM, "crash::hangs"], env=dict(ENV, TEST_RUNNER_SUPERVISE="1"),
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
workers = wait_for(lambda: children_of(proc.pid), 10)
check(len(workers) == 1, f"one worker expected, found {workers}")
proc.kill()
proc.wait()
for worker in workers:
    gone = wait_for(lambda: not os.path.exists(f"/proc/{worker}") or
                    open(f"/proc/{worker}/stat").read().rsplit(")", 1)[1].split()[0] == "Z", 10)
    check(gone, f"the worker {worker} outlived its supervisor")

for failure in failures:
    print(failure)
print(f"{len(failures)} problems")
sys.exit(1 if failures else 0)
