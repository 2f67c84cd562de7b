#!/usr/bin/env python3
"""A shuffled run with a generated seed replays with the seed it printed.

    shuffle_replay_test.py FIXTURE_PROGRAM

Goldens mask generated seeds, so they cannot tell whether the order came from
the seed that the report shows. Here 20 tests run shuffled (--shuffle, and the
TEST_RUNNER_SHUFFLE setting), in JSON lines on one worker: the order must differ
from the list order, and a second run with --shuffle-seed and the printed seed
must start the tests in the same order.
"""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import golden_driver  # noqa: E402  (the clean environment of the programs it runs)

COUNT = 20
LIST_ORDER = [f"generated::test_{i:05d}" for i in range(COUNT)]


def run(program, args, **settings):
    """(seed, names in the order they started) of one run."""
    env = golden_driver.clean_environment()
    env.update(TEST_RUNNER_EXPERIMENTAL="1", FIXTURE_GENERATED=str(COUNT), **settings)
    argv = [program, "-Z", "unstable-options", "--format", "json", "--test-threads", "1"]
    proc = subprocess.run(argv + args + ["generated::"], env=env, capture_output=True, timeout=120)
    if proc.returncode != 0:
        sys.exit(f"{args} {settings}: exit status {proc.returncode}\n{proc.stderr.decode()}")
    events = [json.loads(line) for line in proc.stdout.decode().splitlines()]
    seed = events[0].get("shuffle_seed")
    started = [e["name"] for e in events if e["type"] == "test" and e["event"] == "started"]
    return seed, started


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    program = sys.argv[1]
    failed = False
    for label, args, settings in [("--shuffle", ["--shuffle"], {}),
                                  ("TEST_RUNNER_SHUFFLE=1", [], {"TEST_RUNNER_SHUFFLE": "1"})]:
        seed, order = run(program, args, **settings)
        if seed is None or sorted(order) != LIST_ORDER:
            print(f"{label}: seed {seed}, tests {order}")
            failed = True
            continue
        if order == LIST_ORDER:
            print(f"{label}: seed {seed} left the tests in list order")
            failed = True
        replay_seed, replay = run(program, ["--shuffle-seed", str(seed)])
        if (replay_seed, replay) != (seed, order):
            print(f"{label}: seed {seed} gave\n  {order}\nreplayed with --shuffle-seed {seed}:\n"
                  f"  {replay}")
            failed = True
        else:
            print(f"{label}: seed {seed} replays the same order")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
