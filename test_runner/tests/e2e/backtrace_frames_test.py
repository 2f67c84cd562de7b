#!/usr/bin/env python3
"""Every frame of a backtrace (TEST_RUNNER_BACKTRACE=full), against the test's own.

    backtrace_frames_test.py BACKTRACE_PROGRAM

The goldens pin the test's own frames and mask the full list, whose runner
frames vary with the optimiser (inlining) and the sanitizers. Here the full
list is checked for what does not vary: frames numbered from 0, the capture
and fail() on top, the test's own frames as one run inside it, the runner's
frames below them, and the system's start of the thread below those.
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import golden_driver  # noqa: E402  (the clean environment of the programs it runs)

TEST = "checks::in_a_helper"
FRAME = re.compile(r" *(\d+): (.*)")
PLACE = re.compile(r" +at (.*)")


def fail(message, output=""):
    print(message)
    if output:
        print(output)
    sys.exit(1)


def frames(program, mode):
    """The frames of the test's backtrace: (number, function, place or None)."""
    env = golden_driver.clean_environment()
    env["TEST_RUNNER_BACKTRACE"] = mode
    proc = subprocess.run([program, "--test-threads", "1", "--exact", TEST], env=env,
                          capture_output=True, timeout=120)
    out = proc.stdout.decode()
    if proc.returncode != 101:
        fail(f"exit status {proc.returncode} with TEST_RUNNER_BACKTRACE={mode}", out)
    lines = out.split("\n")
    try:
        start = lines.index("stack backtrace:") + 1
    except ValueError:
        fail(f"no backtrace with TEST_RUNNER_BACKTRACE={mode}", out)
    result = []
    for line in lines[start:]:
        if m := FRAME.fullmatch(line):
            result.append([int(m.group(1)), m.group(2), None])
        elif (m := PLACE.fullmatch(line)) and result:
            result[-1][2] = m.group(1)
        else:
            break
    if [f[0] for f in result] != list(range(len(result))):
        fail(f"frames not numbered from 0 with TEST_RUNNER_BACKTRACE={mode}", out)
    return [(function, place) for _, function, place in result], out


# A function of the runner: in namespace test_runner, after the return type
# that the names of function templates begin with.
RUNNER_FUNCTION = re.compile(r"(?:\S+ )?test_runner::")


def is_runner(frame):
    function, place = frame
    return bool(RUNNER_FUNCTION.match(function) or
                (place or "").startswith(("test_runner/src/", "test_runner/include/")))


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    program = sys.argv[1]
    own, own_text = frames(program, "1")
    full, full_text = frames(program, "full")
    both = f"--- short:\n{own_text}\n--- full:\n{full_text}"

    if not own or any(is_runner(frame) for frame in own):
        fail("the short backtrace shows the runner's frames", both)
    if own[-1] != ("checks::in_a_helper()", own[-1][1]) or \
            not (own[-1][1] or "").startswith("test_runner/tests/e2e/backtrace_program.cpp:"):
        fail("the short backtrace does not end at the test function with its place", both)

    if not full[0][0].startswith("test_runner::CapturedStack::capture()"):
        fail("the full backtrace does not start at the capture", both)
    if not any(function.startswith("test_runner::fail(") for function, _ in full):
        fail("the full backtrace has no frame of test_runner::fail", both)
    starts = [i for i in range(len(full)) if full[i:i + len(own)] == own]
    if len(starts) != 1:
        fail("the test's own frames are not one run inside the full backtrace", both)
    above, below = full[:starts[0]], full[starts[0] + len(own):]
    if not above or not all(is_runner(frame) for frame in above):
        fail("frames above the test's own are not all the runner's", both)
    if not below or not is_runner(below[0]):
        fail("the frame below the test's own is not the runner's", both)
    # The system's start of the thread lies below the runner's thread function
    # (named where the C library's symbols are at hand, else by address).
    last_runner = max(i for i in range(len(below)) if is_runner(below[i]))
    if last_runner == len(below) - 1:
        fail("the full backtrace stops inside the runner", both)
    print(f"{len(own)} frames of the test's own, {len(full)} in all "
          f"({len(above)} above them, {len(below)} below)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
