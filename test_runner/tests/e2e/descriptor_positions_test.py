#!/usr/bin/env python3
"""The descriptors of a test program point at the names of its test functions.

Lists the tests as JSON lines, checks that the names are the expected ones in
list order, and, for each discovered test, that its source path is relative to
the repository root and that the file holds the test's name on start_line, from
start_col up to end_col (1-based, end exclusive).

    descriptor_positions_test.py PROGRAM REPOSITORY_ROOT NAME...
"""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import golden_driver  # noqa: E402  (the clean environment of the programs it runs)


def main():
    program, root, expected_names = sys.argv[1], sys.argv[2], sys.argv[3:]
    # Nothing of the caller's environment but the clean one of the goldens: a runner
    # setting, a shard or a filter of a test driver could change the listing.
    env = golden_driver.clean_environment()
    env["TEST_RUNNER_EXPERIMENTAL"] = "1"
    out = subprocess.run([program, "-Z", "unstable-options", "--list", "--format", "json"],
                         env=env, check=True, capture_output=True).stdout.decode()
    discovered = [json.loads(line) for line in out.splitlines()]
    discovered = [d for d in discovered if d.get("event") == "discovered"]
    names = [d["name"] for d in discovered]
    if names != expected_names:
        print(f"listed {names}, expected {expected_names}")
        return 1
    failures = 0
    for d in discovered:
        path = os.path.join(root, d["source_path"])
        if os.path.isabs(d["source_path"]) or not os.path.isfile(path):
            print(f"{d['name']}: source path {d['source_path']!r}")
            failures += 1
            continue
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        if d["start_line"] != d["end_line"]:
            print(f"{d['name']}: name spans lines")
            failures += 1
            continue
        line = lines[d["start_line"] - 1]
        found = line[d["start_col"] - 1:d["end_col"] - 1]
        if found != d["name"]:
            print(f"{d['name']}: line {d['start_line']} columns {d['start_col']}-{d['end_col']} "
                  f"hold {found!r}")
            failures += 1
        else:
            print(f"ok: {d['name']} at {d['start_line']}:{d['start_col']}-{d['end_col']}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
