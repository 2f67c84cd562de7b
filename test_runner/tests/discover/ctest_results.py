#!/usr/bin/env python3
"""What CTest makes of a run of the tests of a build directory, against a golden
file.

    ctest_results.py CTEST BUILD_DIR LABEL GOLDEN [--regenerate]

Runs the tests of BUILD_DIR whose labels match the regular expression LABEL,
with ctest --output-junit, and writes CTest's exit status and, for each test in
name order, its status in that JUnit file (passed: "run", skipped: "notrun",
disabled: "disabled", failed: "fail").
"""

import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from text_golden import check_text_golden


def ctest_results(ctest, build_dir, label):
    with tempfile.TemporaryDirectory() as tmp:
        junit = os.path.join(tmp, "junit.xml")
        proc = subprocess.run([ctest, "--test-dir", build_dir, "-L", label,
                               "--output-junit", junit], capture_output=True, text=True)
        cases = ET.parse(junit).getroot().iter("testcase")
        lines = [f"exit status {proc.returncode}"]
        lines += sorted(f"{case.get('name')}: {case.get('status')}" for case in cases)
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) < 5:
        raise SystemExit(__doc__)
    ctest, build_dir, label, golden = sys.argv[1:5]
    got = ctest_results(ctest, build_dir, label)
    return check_text_golden(got, golden, "--regenerate" in sys.argv[5:])


if __name__ == "__main__":
    sys.exit(main())
