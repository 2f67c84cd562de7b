#!/usr/bin/env python3
"""Compiles a file that must not compile and checks that the compiler says why.

    compile_error_test.py COMPILER INCLUDE_DIR SOURCE CASE EXPECTED

The source is compiled with -DCASE=CASE (syntax only); the test passes when the
compiler fails and its output holds the line of the static assertion that
names EXPECTED. The compiler's output is no golden: its wording around ours
changes from version to version.
"""
import subprocess
import sys


def main():
    compiler, include_dir, source, case, expected = sys.argv[1:6]
    proc = subprocess.run([compiler, "-std=c++20", "-fsyntax-only", f"-DCASE={case}",
                           "-I", include_dir, source],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if proc.returncode == 0:
        sys.exit(f"case {case} compiled; it must not")
    errors = [line for line in proc.stdout.splitlines() if "static assertion failed" in line]
    if not any(expected in line for line in errors):
        sys.exit(f"case {case}: no static assertion naming {expected!r} in:\n{proc.stdout}")


if __name__ == "__main__":
    main()
