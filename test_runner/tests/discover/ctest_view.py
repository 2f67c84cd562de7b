#!/usr/bin/env python3
"""What CTest holds for the tests of a build directory, against a golden file.

    ctest_view.py CTEST BUILD_DIR PROGRAM LABEL GOLDEN [--regenerate]

Lists the tests of BUILD_DIR (and the directories below it) whose labels match
the regular expression LABEL, with ctest -N --show-only=json-v1, and writes for
each its name, its command (the argument vector the program receives, PROGRAM
shown as <program>) and its properties (BUILD_DIR shown as <build>). A name
that lost or gained a character on its way through CMake shows here.
"""

import json
import os
import subprocess
import sys

from text_golden import check_text_golden

# The listing that discovers the tests runs in CTest's environment: a caller's
# test-driver settings (a filter in TESTBRIDGE_TEST_ONLY, a shard) would list
# only some of them.
ENV = {k: v for k, v in os.environ.items()
       if not k.startswith(("TEST_", "TESTBRIDGE_", "XML_OUTPUT"))}


def ctest_view(ctest, build_dir, program, label):
    proc = subprocess.run([ctest, "--test-dir", build_dir, "-N", "-L", label,
                           "--show-only=json-v1"], env=ENV, capture_output=True, check=True)
    lines = []
    for test in json.loads(proc.stdout)["tests"]:
        command = ["<program>" if arg == program else arg for arg in test["command"]]
        lines.append(test["name"])
        lines.append("    command: " + json.dumps(command, ensure_ascii=False))
        for prop in test["properties"]:
            value = prop["value"]
            if prop["name"] == "WORKING_DIRECTORY":
                value = value.replace(build_dir, "<build>")
            lines.append(f"    {prop['name']}: " + json.dumps(value, ensure_ascii=False))
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) < 6:
        raise SystemExit(__doc__)
    ctest, build_dir, program, label, golden = sys.argv[1:6]
    got = ctest_view(ctest, build_dir, program, label)
    return check_text_golden(got, golden, "--regenerate" in sys.argv[6:])


if __name__ == "__main__":
    sys.exit(main())
