#!/usr/bin/env python3
"""The GoogleTest face read as the IDE tools read GoogleTest programs, against
each program's own judgement of its tests.

    explorers_test.py SOURCE_ROOT GOLDEN NAME=PROGRAM[@SETTING=VALUE,...]... [--regenerate]

For each program, with its settings (TEST_RUNNER_SUPERVISE=1 for a program
whose tests crash):

- its own judgement: its JSON report (passed, failed, ignored) and its listing
  of ignored tests (disabled) and of places ("    at FILE:LINE");
- VS Code's C++ TestMate: the --help of the face (TEST_RUNNER_GTEST=1) must
  match TestMate's pattern; the listing with --gtest_output=xml:FILE must write
  nothing on standard error, and each <testsuite name> and <testcase name file
  line> is a test; the run with --gtest_color=no --gtest_filter=A.b:C.d... is
  read line by line with TestMate's patterns ("[ RUN      ] ", the verdict
  lines, "FILE:LINE: Failure"), two tests at a time, so that blocks that mixed
  would show; disabled tests run again with --gtest_also_run_disabled_tests;
- Visual Studio's adapter: the text listing (names of letters, digits, '_' and
  '/'), and the run of whole suites (--gtest_filter=Suite.*:...) with
  --gtest_output="xml:FILE" --gtest_catch_exceptions=1
  --gtest_break_on_failure=0, read through each testcase's classname, name,
  time, status and failure messages.

The tests of one declaration (the rows of a table) are paired in program order
with the face's tests of that declaration in listing order. One line per test:

    OUR NAME -> FACE NAME: VERDICT at FILE:LINE [failures at FILE:LINE ...]

where every reader agrees; a reader that disagrees shows as "VERDICT (READER:
OTHER)". A failure's place must name a line of a file of SOURCE_ROOT.
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "discover"))
from text_golden import check_text_golden  # noqa: E402

# VS Code's C++ TestMate: how it recognises GoogleTest by its help, and how it
# reads a run's output.
TESTMATE_HELP = re.compile(
    r"This program contains tests written using .*--(\w+)list_tests.*"
    r"List the names of all tests instead of running them", re.S)
RUN_LINE = re.compile(r"^\[ RUN      \] (.+)$")
END_LINE = re.compile(r"^\[(       OK |  FAILED  |  SKIPPED )\] (.+?)(?: \((\d+) ms\))?$")
FAILURE_LINE = re.compile(r"^(.+?)(?::(\d+)|\((\d+)\)): (?:Failure|error: )")
# Visual Studio's adapter takes names of these characters only.
VS_NAME = re.compile(r"^[A-Za-z0-9_/]+$")


def clean_env(settings):
    env = {k: os.environ[k] for k in ("PATH", "HOME", "LANG") if k in os.environ}
    env["TEST_RUNNER_THREADS"] = "2"
    env.update(settings)
    return env


def run(argv, env, cwd):
    return subprocess.run(argv, env=env, cwd=cwd, capture_output=True, text=True)


def own_judgement(program, env, cwd):
    """{our name: verdict} and [(our name, place)] in program order."""
    places_env = dict(env, TEST_RUNNER_LIST_TYPES="1", TEST_RUNNER_LIST_PLACES="1")
    listed = run([program, "--list", "--format", "terse"], places_env, cwd).stdout.splitlines()
    order = []
    for entry, place in zip(listed[0::2], listed[1::2]):
        if not place.startswith("    at "):
            break
        order.append((entry.rsplit(": test ", 1)[0], place[len("    at "):]))
    ignored_listing = run([program, "--list", "--ignored", "--format", "terse"], env, cwd).stdout
    ignored = {line[:-len(": test")] for line in ignored_listing.splitlines()
               if line.endswith(": test")}
    report = run([program, "-Z", "unstable-options", "--format", "json"],
                 dict(env, TEST_RUNNER_EXPERIMENTAL="1"), cwd).stdout
    verdicts = {}
    for line in report.splitlines():
        event = json.loads(line)
        if event.get("type") != "test" or event.get("event") == "started":
            continue
        kind = {"ok": "passed", "failed": "failed"}.get(event["event"])
        if event["event"] == "ignored":
            kind = "disabled" if event["name"] in ignored else "skipped"
        verdicts[event["name"]] = kind
    return verdicts, order


def testmate_listing(program, env, cwd, problems):
    """[(face name, place)] in listing order, from the listing document."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "list.xml")
        proc = run([program, "--gtest_list_tests", f"--gtest_output=xml:{path}"], env, cwd)
        if proc.returncode != 0 or proc.stderr:
            problems.append(f"listing: exit {proc.returncode}, stderr {proc.stderr!r}")
        root = ET.parse(path).getroot()
    tests = []
    for suite in root.iter("testsuite"):
        for case in suite.iter("testcase"):
            tests.append((f"{suite.get('name')}.{case.get('name')}",
                          f"{case.get('file')}:{case.get('line')}"))
    return tests


def vs_listing(program, env, cwd, problems):
    proc = run([program, "--gtest_list_tests"], env, cwd)
    names = []
    suite = None
    for line in proc.stdout.splitlines():
        if line.startswith("  "):
            names.append(suite + line.strip())
        else:
            suite = line
    for name in names:
        suite_part, _, test_part = name.partition(".")
        if not VS_NAME.match(suite_part) or not VS_NAME.match(test_part):
            problems.append(f"Visual Studio cannot take the name {name}")
    return names


def testmate_run(program, env, cwd, names, extra, problems):
    """{face name: (verdict, [failure places])}, read line by line."""
    proc = run([program, "--gtest_color=no", "--gtest_filter=" + ":".join(names)] + extra,
               env, cwd)
    results = {}
    current = None
    failures = []
    for line in proc.stdout.splitlines():
        started = RUN_LINE.match(line)
        if started:
            if current is not None:
                problems.append(f"block of {current} mixed with {started.group(1)}")
            current, failures = started.group(1), []
            continue
        if current is None:
            continue
        failed_at = FAILURE_LINE.match(line)
        if failed_at:
            failures.append(f"{failed_at.group(1)}:{failed_at.group(2) or failed_at.group(3)}")
            continue
        ended = END_LINE.match(line)
        if ended and ended.group(3) is not None:
            if ended.group(2) != current:
                problems.append(f"block of {current} ended as {ended.group(2)}")
            results[current] = ({"OK": "passed", "FAILED": "failed",
                                 "SKIPPED": "skipped"}[ended.group(1).strip()], failures)
            current = None
    return results


def vs_run(program, env, cwd, suites):
    """{face name: verdict}, from the result document of whole suites."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "result.xml")
        run([program, f'--gtest_output=xml:{path}', "--gtest_catch_exceptions=1",
             "--gtest_break_on_failure=0", "--gtest_filter=" + ":".join(s + ".*" for s in suites)],
            env, cwd)
        root = ET.parse(path).getroot()
    results = {}
    for case in root.iter("testcase"):
        float(case.get("time"))
        failures = [f.get("message", "").split("\n", 1)[0] for f in case.iter("failure")]
        if failures:
            verdict = "failed"
        elif case.get("status") == "notrun":
            verdict = "disabled"
        elif case.get("result") == "skipped":
            verdict = "skipped"
        else:
            verdict = "passed"
        results[f"{case.get('classname')}.{case.get('name')}"] = (verdict, failures)
    return results


def line_exists(root, place):
    path, _, line = place.rpartition(":")
    full = path if os.path.isabs(path) else os.path.join(root, path)
    try:
        with open(full, encoding="utf-8") as f:
            return 1 <= int(line) <= len(f.readlines())
    except (OSError, ValueError):
        return False


def pair_by_place(order, listing):
    """[(our name, face name or None, place)]: the tests of one place in order."""
    by_place = {}
    for face, place in listing:
        by_place.setdefault(place, []).append(face)
    pairs = []
    for our, place in order:
        faces = by_place.get(place, [])
        pairs.append((our, faces.pop(0) if faces else None, place))
    for place, faces in by_place.items():
        pairs += [(None, face, place) for face in faces]
    return pairs


def program_view(root, name, program, settings):
    env = clean_env(settings)
    with tempfile.TemporaryDirectory() as cwd:
        problems = []
        help_text = run([program, "--help"], dict(env, TEST_RUNNER_GTEST="1"), cwd).stdout
        matched = TESTMATE_HELP.search(help_text)
        if not matched or matched.group(1) != "gtest_":
            problems.append("TestMate does not take the help for GoogleTest's")
        verdicts, order = own_judgement(program, env, cwd)
        listing = testmate_listing(program, env, cwd, problems)
        names = [face for face, _ in listing]
        if vs_listing(program, env, cwd, problems) != names:
            problems.append("the text listing and the listing document differ")
        disabled = [n for n in names if ".DISABLED_" in n]
        testmate = testmate_run(program, env, cwd, [n for n in names if n not in disabled], [],
                                problems)
        when_run = testmate_run(program, env, cwd, disabled,
                                ["--gtest_also_run_disabled_tests"], problems) if disabled else {}
        suites = list(dict.fromkeys(n.split(".", 1)[0] for n in names))
        vs = vs_run(program, env, cwd, suites)
    lines = [name]
    for our, face, place in pair_by_place(order, listing):
        ours = verdicts.get(our, "unjudged")
        seen = {"TestMate": testmate.get(face, ("disabled" if face in disabled else "not run",
                                                []))[0],
                "Visual Studio": vs.get(face, ("not run", []))[0]}
        text = f"  {our} -> {face}: {ours}"
        text += "".join(f" ({reader}: {verdict})" for reader, verdict in seen.items()
                        if verdict != ours)
        text += f" at {place}"
        failures = testmate.get(face, (None, []))[1]
        if vs.get(face, (None, []))[1] != failures:
            text += f" (failures differ: {vs.get(face, (None, []))[1]})"
        if failures:
            text += " failures at " + " ".join(failures)
            text += "".join(" (no such line)" for f in failures if not line_exists(root, f))
        if face in when_run:
            text += f", when run: {when_run[face][0]}"
        lines.append(text)
    lines += [f"  problem: {p}" for p in problems]
    return "\n".join(lines) + "\n"


def main():
    args = [a for a in sys.argv[1:] if a != "--regenerate"]
    if len(args) < 3:
        raise SystemExit(__doc__)
    root, golden = args[0], args[1]
    views = []
    for argument in args[2:]:
        name, _, rest = argument.partition("=")
        program, _, settings_text = rest.partition("@")
        settings = dict(s.split("=", 1) for s in settings_text.split(",") if s)
        views.append(program_view(root, name, program, settings))
    return check_text_golden("\n".join(views), golden, "--regenerate" in sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
