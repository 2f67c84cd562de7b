#!/usr/bin/env python3
"""The source places that TestRunnerDiscover gives the tests of a build
directory (DEF_SOURCE_LINE, where VS Code's CMake Tools takes a user who picks
a test), against a golden file; and the marker file of GOOGLE_TEST_MARKER.

    discovered_places.py CMAKE BUILD_DIR PROGRAM PREFIX GOLDEN [--regenerate]

CTest does not show DEF_SOURCE_LINE in its JSON (3.25), so the CTest file of
BUILD_DIR is read by CMake itself, with add_test and set_tests_properties
standing for functions that print each test's name and its DEF_SOURCE_LINE.
Only tests whose names start with PREFIX are kept. PROGRAM must have the
empty file PROGRAM.is_google_test beside it.
"""

import os
import subprocess
import sys
import tempfile

from text_golden import check_text_golden

READER = r"""
function(add_test)
endfunction()
function(subdirs)
endfunction()
function(set_tests_properties name)
    set(args "${ARGN}")
    list(FIND args DEF_SOURCE_LINE at)
    set(value "<none>")
    if(NOT at EQUAL -1)
        math(EXPR at "${at} + 1")
        list(GET args ${at} value)
    endif()
    message(NOTICE "${name}: ${value}")
endfunction()
include("${CTEST_FILE}")
"""


def main():
    args = [a for a in sys.argv[1:] if a != "--regenerate"]
    if len(args) != 5:
        raise SystemExit(__doc__)
    cmake, build_dir, program, prefix, golden = args
    build_dir = os.path.abspath(build_dir)
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, "read.cmake")
        with open(script, "w", encoding="utf-8") as f:
            f.write(READER)
        proc = subprocess.run([cmake, f"-DCTEST_FILE={build_dir}/CTestTestfile.cmake", "-P",
                               script], capture_output=True, text=True, cwd=build_dir)
    if proc.returncode != 0:
        print(f"reading the CTest file failed ({proc.returncode}):\n{proc.stderr}")
        return 1
    lines = sorted(line for line in proc.stderr.splitlines() if line.startswith(prefix))
    marker = program + ".is_google_test"
    lines.append(f"{os.path.basename(marker)}: "
                 + ("present" if os.path.isfile(marker) and os.path.getsize(marker) == 0
                    else "missing"))
    return check_text_golden("\n".join(lines) + "\n", golden, "--regenerate" in sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
