#!/usr/bin/env python3
"""CMake's GoogleTest module on programs built on the runner: a project of its
own includes GoogleTest, calls gtest_discover_tests for the guide's example
programs and the face's program, and CTest runs each discovered test, one
process each, with --gtest_filter={suite}.{name} (and
--gtest_also_run_disabled_tests for a disabled one).

    gtest_module_test.py WORK_DIR CMAKE CTEST GENERATOR CXX_COMPILER GOLDEN
                         --include DIR --archives ARCHIVE... --programs NAME=SOURCE...
                         [--flags FLAG...] [--regenerate]

--flags are compile and link options that the runner's archives were built
with and that the project's programs need too (a sanitizer's).

The golden holds CTest's exit status and, for each test in name order, its
status in CTest's JUnit document (passed: "run", skipped: "notrun" with a
"Skipped" message, disabled: "disabled", failed: "fail").
"""

import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "discover"))
from text_golden import check_text_golden  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# The listing that discovers the tests and the runs see none of the caller's
# test settings.
ENV = {k: v for k, v in os.environ.items()
       if not k.startswith(("TEST_", "TESTBRIDGE_", "XML_OUTPUT", "GTEST_"))}


def run(command, **kwargs):
    proc = subprocess.run(command, capture_output=True, text=True, env=ENV, **kwargs)
    if proc.returncode != 0:
        print(f"failed ({proc.returncode}): {' '.join(command)}\n{proc.stdout}{proc.stderr}")
        raise SystemExit(1)
    return proc


def option_values(args, name):
    values = []
    if name in args:
        for arg in args[args.index(name) + 1:]:
            if arg.startswith("--"):
                break
            values.append(arg)
    return values


def main():
    args = [a for a in sys.argv[1:] if a != "--regenerate"]
    if len(args) < 6:
        raise SystemExit(__doc__)
    work, cmake, ctest, generator, compiler, golden = args[:6]
    include = option_values(args, "--include")[0]
    archives = option_values(args, "--archives")
    programs = option_values(args, "--programs")
    flags = " ".join(option_values(args, "--flags")) if "--flags" in args else ""
    work = os.path.abspath(work)
    shutil.rmtree(work, ignore_errors=True)
    source = os.path.join(work, "source")
    build = os.path.join(work, "build")
    os.makedirs(source)
    with open(os.path.join(HERE, "gtest_module_project", "CMakeLists.txt.in"),
              encoding="utf-8") as f:
        text = f.read()
    text = (text.replace("@RUNNER_INCLUDE@", include)
                .replace("@RUNNER_ARCHIVES@", " ".join(f'"{a}"' for a in archives))
                .replace("@PROGRAMS@", " ".join(f'"{p}"' for p in programs)))
    with open(os.path.join(source, "CMakeLists.txt"), "w", encoding="utf-8") as f:
        f.write(text)
    run([cmake, "-S", source, "-B", build, "-G", generator,
         f"-DCMAKE_CXX_COMPILER={compiler}", "-DCMAKE_BUILD_TYPE=Debug",
         f"-DCMAKE_CXX_FLAGS={flags}", f"-DCMAKE_EXE_LINKER_FLAGS={flags}"])
    run([cmake, "--build", build])
    with tempfile.TemporaryDirectory() as tmp:
        junit = os.path.join(tmp, "junit.xml")
        proc = subprocess.run([ctest, "--test-dir", build, "-j2", "--output-junit", junit],
                              capture_output=True, text=True, env=ENV)
        cases = ET.parse(junit).getroot().iter("testcase")
        lines = [f"exit status {proc.returncode}"]
        for case in cases:
            status = case.get("status")
            skipped = case.find("skipped")
            if status == "notrun" and skipped is not None:
                status += f" ({skipped.get('message')})"
            lines.append(f"{case.get('name')}: {status}")
        lines[1:] = sorted(lines[1:])
    return check_text_golden("\n".join(lines) + "\n", golden, "--regenerate" in sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
