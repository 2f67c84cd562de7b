#!/usr/bin/env python3
"""What the tests of a supervised run start ends with the run: a program that a
test started is gone when the run ends

  - after a signal to the supervisor's process group (Ctrl-C, a CI job
    cancelled) and after a signal to the supervisor alone, while the test runs;
  - after a crash beside the test that started it;
  - after the time limit of the test that started it.

    supervision_processes_test.py SUPERVISION_FAULTS_PROGRAM
"""

import os
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = sys.argv[1]
sys.path.insert(0, HERE)
import golden_driver  # noqa: E402  (the clean environment of the programs it runs)
from processes import alive, wait_for  # noqa: E402

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def sleepers(folder):
    """The pids the tests wrote, by file name."""
    found = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), encoding="ascii") as f:
            text = f.read()
        if text.endswith("\n"):
            found[name] = int(text)
    return found


def environment(folder, **settings):
    env = golden_driver.clean_environment()
    env.update(FAULTS_CHILD_DIR=folder, FAULTS_MARK_DIR=folder, **settings)
    return env


def check_gone(what, pids):
    for name, pid in pids.items():
        check(wait_for(lambda: not alive(pid), 5), f"{what}: {name} (pid {pid}) is still running")
        if alive(pid):
            os.kill(pid, signal.SIGKILL)


# A signal while the test that started a program runs: to the program's whole
# process group (as a terminal's Ctrl-C), or to the program alone.
for what, to_group, sig in [("Ctrl-C to the group", True, signal.SIGINT),
                            ("SIGTERM to the group", True, signal.SIGTERM),
                            ("SIGTERM to the supervisor alone", False, signal.SIGTERM),
                            ("SIGHUP to the supervisor alone", False, signal.SIGHUP)]:
    with tempfile.TemporaryDirectory() as tmp:
        proc = subprocess.Popen([PROGRAM, "hangs::starts_a_program"],
                                env=environment(tmp, TEST_RUNNER_SUPERVISE="1"),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        started = wait_for(lambda: sleepers(tmp), 10)
        check(started, f"{what}: the test started no program")
        if to_group:
            os.killpg(proc.pid, sig)
        else:
            os.kill(proc.pid, sig)
        status = proc.wait(timeout=30)
        check(status == -sig, f"{what}: the program ended with {status}, not by its signal")
        check_gone(what, started)

# A crash beside the test that started a program: the worker's end ends it; the
# test runs again in the next worker, whose end ends the second one.
with tempfile.TemporaryDirectory() as tmp:
    run = subprocess.run([PROGRAM, "--test-threads", "2", "beside::crashes_soon",
                          "beside::starts_a_program"],
                         env=environment(tmp, TEST_RUNNER_SUPERVISE="1"),
                         capture_output=True, timeout=60)
    check(run.returncode == 101, f"crash beside: exit status {run.returncode}")
    check(b"test beside::starts_a_program ... ok\n" in run.stdout,
          f"crash beside: {run.stdout!r}")
    started = sleepers(tmp)
    check(len(started) == 2, f"crash beside: programs started {started}")
    check_gone("crash beside", started)

# A test past its time limit: its worker is ended, with what the test started.
with tempfile.TemporaryDirectory() as tmp:
    run = subprocess.run([PROGRAM, "hangs::starts_a_program"],
                         env=environment(tmp, TEST_RUNNER_TIMEOUT="0.5"),
                         capture_output=True, timeout=60)
    check(run.returncode == 101, f"time limit: exit status {run.returncode}")
    check(b"error: test timed out after 0.5s\n" in run.stdout, f"time limit: {run.stdout!r}")
    started = sleepers(tmp)
    check(len(started) == 1, f"time limit: programs started {started}")
    check_gone("time limit", started)

for failure in failures:
    print(failure)
print(f"{len(failures)} problems")
sys.exit(1 if failures else 0)
