#!/usr/bin/env python3
"""The JSON lines and JUnit documents of real runs read back with independent parsers.

Runs the fixture program in the json and junit formats over tests with plain and
awkward output (quotes, backslashes, control bytes, 0x7F, non-ASCII, invalid
UTF-8, "]]>") and a test whose name holds a quote, a backslash, a non-ASCII letter
and an invalid UTF-8 byte; each run must end with its own exit status. Then:
  - parses every JSON line with Python's json module and checks that names and
    outputs come back whole, as the program's own bytes decoded as UTF-8 with
    replacement characters;
  - parses every JUnit document with xml.dom.minidom, validates it with xmllint
    against the schema in data/junit.xsd, and checks the same names and outputs.
Thread numbers and the places of failures are masked in outputs.

    machine_formats_test.py FIXTURE_PROGRAM
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import xml.dom.minidom

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import golden_driver  # noqa: E402  (the clean environment of the programs it runs)

SCHEMA = os.path.join(HERE, "data", "junit.xsd")
# The clean environment of the goldens: nothing of the caller's runner or fixture
# settings, shards, filters or files of a test driver can change the runs checked here.
ENV = golden_driver.clean_environment()
ENV.update(TEST_RUNNER_EXPERIMENTAL="1", FIXTURE_GENERATED="3")

# Arguments, fixture or runner settings, the exit status, and whether the failure text of
# the tricky test carries the one-time note on backtraces: it does when it is the first
# failure of the run; None where a parallel run's order decides.
RUNS = [
    (["--test-threads", "1", "fixture::", "panics::", "ignored::", "escapes::", "generated::"],
     {}, 101, False),
    (["--test-threads", "2", "--show-output", "fixture::", "escapes::"], {}, 101, None),
    (["--test-threads", "1", "--ensure-time", "fixture::passes", "escapes::"],
     {"TEST_RUNNER_TIME_UNIT": "0,0"}, 101, True),
    (["--list"], {}, 0, None),
    (["--list", "ignored::"], {}, 0, None),
    (["--test-threads", "1", "awkward::"], {"FIXTURE_AWKWARD_NAME": "1"}, 101, None),
    (["--list", "awkward::"], {"FIXTURE_AWKWARD_NAME": "1"}, 0, None),
]

TRICKY_OUTPUT = ("tab\t quote\" backslash\\ ctl\x01 esc\x1b[31m del\x7f caf\u00e9 invalid\ufffd"
                 " ]]> <? & <![CDATA[x]]>\nsecond line\n"
                 "\nthread 'escapes::tricky_output' (<id>) panicked at "
                 "test_runner/tests/e2e/fixture_program.cpp:<line>:<col>:\n"
                 "bad <&> \"message\"\n")
NOTE = "note: run with `TEST_RUNNER_BACKTRACE=1` environment variable to display a backtrace\n"
# The awkward name as the fixture program holds it, and as text that reads it back.
AWKWARD_NAME = b'awkward::say "hi" to C:\\temp, caf\xc3\xa9 \xff'.decode("utf-8", "replace")
FAILURE_PLACE = re.compile(r"\(\d+\) panicked at (test_runner/[^:\n]+):\d+:\d+:")


def masked(text):
    return FAILURE_PLACE.sub(r"(<id>) panicked at \1:<line>:<col>:", text)


def tricky_outputs(note):
    """The tricky test's whole output, with and without the note as the run allows."""
    if note is None:
        return [TRICKY_OUTPUT, TRICKY_OUTPUT + NOTE]
    return [TRICKY_OUTPUT + NOTE] if note else [TRICKY_OUTPUT]


failures = []
tricky_seen = {"json": 0, "junit": 0}
awkward_seen = {"json": 0, "junit": 0}


def check(condition, message):
    if not condition:
        failures.append(message)


def run(args, settings, status, fmt):
    argv = [PROGRAM, "-Z", "unstable-options", "--format", fmt] + args
    env = dict(ENV)
    env.update(settings)
    proc = subprocess.run(argv, env=env, capture_output=True, timeout=120)
    check(proc.returncode == status, f"{argv}: exit status {proc.returncode}, expected {status}")
    return proc.stdout


def check_json(args, settings, status, note):
    out = run(args, settings, status, "json")
    check(out.endswith(b"\n"), f"{args}: output does not end with a line break")
    for raw in out.split(b"\n")[:-1]:
        try:
            line = raw.decode("utf-8")
            value = json.loads(line)
        except ValueError as error:
            check(False, f"{args}: line does not parse ({error}): {raw!r}")
            continue
        check(isinstance(value, dict) and "type" in value, f"{args}: not an event: {line}")
        check(line.startswith("{ ") and line.endswith(" }"), f"{args}: layout: {line}")
        if value.get("name") == "escapes::tricky_output" and "stdout" in value:
            tricky_seen["json"] += 1
            check(masked(value["stdout"]) in tricky_outputs(note),
                  f"{args}: tricky output came back as {value['stdout']!r}")
        if "FIXTURE_AWKWARD_NAME" in settings and value.get("type") == "test":
            awkward_seen["json"] += 1
            check(value.get("name") == AWKWARD_NAME,
                  f"{args}: the awkward name came back as {value.get('name')!r}")


def check_junit(args, settings, status, note):
    out = run(args, settings, status, "junit")
    check(out.count(b"\n") == 1 and out.endswith(b"\n"), f"{args}: not one line")
    try:
        document = xml.dom.minidom.parseString(out)
    except Exception as error:  # any parser error is a finding
        check(False, f"{args}: junit does not parse: {error}")
        return
    with tempfile.NamedTemporaryFile(suffix=".xml") as f:
        f.write(out)
        f.flush()
        proc = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, f.name],
                              capture_output=True)
        check(proc.returncode == 0, f"{args}: schema: {proc.stderr.decode(errors='replace')}")
    for case in document.getElementsByTagName("testcase"):
        if "FIXTURE_AWKWARD_NAME" in settings:
            awkward_seen["junit"] += 1
            name = case.getAttribute("classname") + "::" + case.getAttribute("name")
            check(name == AWKWARD_NAME, f"{args}: the awkward name came back as {name!r}")
        if case.getAttribute("name") == "tricky_output":
            outs = case.getElementsByTagName("system-out")
            tricky_seen["junit"] += 1 if outs else 0
            text = "".join(node.data for node in outs[0].childNodes) if outs else ""
            # Control characters that XML forbids are written as \\u escapes.
            expected = [t.replace("\x01", "\\u0001").replace("\x1b", "\\u001b")
                        for t in tricky_outputs(note)]
            check(masked(text) in expected, f"{args}: tricky output came back as {text!r}")


def main():
    global PROGRAM
    PROGRAM = sys.argv[1]
    for args, settings, status, note in RUNS:
        check_json(args, settings, status, note)
        if "--list" not in args:
            check_junit(args, settings, status, note)
    check(tricky_seen["json"] >= 3 and tricky_seen["junit"] >= 2,
          f"the awkward output was not checked often enough: {tricky_seen}")
    check(awkward_seen["json"] >= 3 and awkward_seen["junit"] >= 1,
          f"the awkward name was not checked often enough: {awkward_seen}")
    for failure in failures:
        print(failure)
    print(f"{len(RUNS)} runs checked, {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
