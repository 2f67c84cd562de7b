#!/usr/bin/env python3
"""The JSON lines and JUnit documents of real runs read back with independent parsers.

Runs the fixture program in the json and junit formats over tests with plain and
awkward names and output (quotes, backslashes, control bytes, 0x7F, non-ASCII,
invalid UTF-8, "]]>"), then:
  - parses every JSON line with Python's json module and checks that names and
    outputs come back as the program's own bytes decoded as UTF-8 with
    replacement characters;
  - parses every JUnit document with xml.dom.minidom and validates it with
    xmllint against the schema in data/junit.xsd.

    machine_formats_test.py FIXTURE_PROGRAM
"""

import json
import os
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

RUNS = [
    ["--test-threads", "1", "fixture::", "panics::", "ignored::", "escapes::", "generated::"],
    ["--test-threads", "2", "--show-output", "fixture::", "escapes::"],
    ["--test-threads", "1", "--ensure-time", "fixture::passes", "escapes::"],
    ["--list"],
    ["--list", "ignored::"],
]

TRICKY_OUTPUT = ("tab\t quote\" backslash\\ ctl\x01 esc\x1b[31m del\x7f caf\u00e9 invalid\ufffd"
                 " ]]> <? & <![CDATA[x]]>\nsecond line\n")

failures = []
tricky_seen = {"json": 0, "junit": 0}


def check(condition, message):
    if not condition:
        failures.append(message)


def run(args, fmt):
    argv = [PROGRAM, "-Z", "unstable-options", "--format", fmt] + args
    env = dict(ENV)
    if "--ensure-time" in args:
        env["TEST_RUNNER_TIME_UNIT"] = "0,0"
    proc = subprocess.run(argv, env=env, capture_output=True, timeout=120)
    check(proc.returncode in (0, 101), f"{argv}: exit status {proc.returncode}")
    return proc.stdout


def check_json(args):
    out = run(args, "json")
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
            check(value["stdout"].startswith(TRICKY_OUTPUT),
                  f"{args}: tricky output came back as {value['stdout'][:120]!r}")


def check_junit(args):
    out = run(args, "junit")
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
        if case.getAttribute("name") == "tricky_output":
            outs = case.getElementsByTagName("system-out")
            tricky_seen["junit"] += 1 if outs else 0
            text = "".join(node.data for node in outs[0].childNodes) if outs else ""
            # Control characters that XML forbids are written as \\u escapes.
            expected = TRICKY_OUTPUT.replace("\x01", "\\u0001").replace("\x1b", "\\u001b")
            check(text.startswith(expected), f"{args}: tricky output came back as {text[:120]!r}")


def main():
    global PROGRAM
    PROGRAM = sys.argv[1]
    for args in RUNS:
        check_json(args)
        if "--list" not in args:
            check_junit(args)
    check(tricky_seen["json"] >= 3 and tricky_seen["junit"] >= 2,
          f"the awkward output was not checked often enough: {tricky_seen}")
    for failure in failures:
        print(failure)
    print(f"{len(RUNS)} runs checked, {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
