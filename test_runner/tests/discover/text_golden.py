"""A text compared whole with a golden file, or written to it."""

import difflib
import sys


def check_text_golden(got, golden, regenerate):
    """Exit status of the check: 0 when got is the golden file's text, else 1 after
    a diff on standard output. With regenerate, got becomes the file's text."""
    if regenerate:
        with open(golden, "w", encoding="utf-8") as f:
            f.write(got)
        print(f"regenerated {golden}")
        return 0
    with open(golden, encoding="utf-8") as f:
        want = f.read()
    if got == want:
        return 0
    sys.stdout.writelines(difflib.unified_diff(want.splitlines(True), got.splitlines(True),
                                               "expected", "actual"))
    return 1
