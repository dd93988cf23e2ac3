#!/usr/bin/env python3
"""Reads one suite's results for scripts/test: ctest's JUnit file or the packages checks' unittest log.

  test_report.py junit FILE.xml     test_report.py unittest FILE.log

Prints "PASSED FAILED SKIPPED" on its first line, then for each failed test its name and the lines that say why (at
most REASON_LINES of them), then the skipped tests grouped by the reason they gave.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

REASON_LINES = 10
# Lines that say why a test failed, in the outputs of GoogleTest, the end-to-end harness, unittest, ctest and the
# sanitizers.
REASON = re.compile(r"FAILED:|Failure|[Ee]rror|Expected|Which is|Value of|Actual|[Ii]s not|[Tt]imeout|leak|"
                    r"Sanitizer|runtime error|no such|missing|did not|not found")
# GoogleTest's first line of a failure ("file:line: Failure") and its list of failed cases (not the summary line).
GTEST_FAILURE = re.compile(r":\d+: Failure$")
GTEST_FAILED = re.compile(r"^\[  FAILED  \] ([^ ,]+)(?:,| \(| *$)")
# The harness's and unittest's own words for a skip.
SKIP_REASON = re.compile(r"^skipped:? ?'?(.*?)'?$", re.M)


def reason_lines(output):
    """The lines of a failed test's output that say why: for a GoogleTest program, its first failure's message and
    the names of its failed cases; otherwise the lines that read like a reason, or its last lines where none do."""
    lines = [line.rstrip() for line in output.splitlines() if line.strip()]
    cases = []
    for line in lines:
        match = GTEST_FAILED.match(line)
        if match and match.group(1) not in cases:
            cases.append(match.group(1))
    first = next((i for i, line in enumerate(lines) if GTEST_FAILURE.search(line)), None)
    if first is not None:
        block = [lines[first]]
        for line in lines[first + 1:]:
            if line.startswith("[") or GTEST_FAILURE.search(line) or len(block) == REASON_LINES - 1:
                break
            block.append(line)
        more = [f"... and {len(cases) - 4} more failed cases"] if len(cases) > 4 else []
        return block + [f"failed case: {case}" for case in cases[:4]] + more
    chosen = []
    for line in lines:
        if REASON.search(line) and line not in chosen and not line.startswith("[ RUN"):
            chosen.append(line)
    return (chosen or lines[-5:])[:REASON_LINES]


def junit_results(path):
    """(passed, [(name, seconds, reason lines)], [(name, skip reason)]) of a ctest JUnit file."""
    passed, failed, skipped = 0, [], []
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        output = case.findtext("system-out") or ""
        name = case.get("name")
        if case.find("failure") is not None or case.get("status") == "fail":
            failed.append((name, float(case.get("time") or 0), reason_lines(output)))
        elif case.find("skipped") is not None or case.get("status") in ("notrun", "disabled"):
            match = SKIP_REASON.search(output)
            skipped.append((name, match.group(1).strip() if match else "no reason given"))
        else:
            passed += 1
    return passed, failed, skipped


# unittest's verbose run: "test_x (module.Class.test_x) ... skipped 'why'" (indented, with " [subtest]", for one
# subtest) and, for a whole class, "setUpClass (module.Class) ... skipped 'why'"; a failure's block "FAIL: test_x (module.Class.test_x) [subtest]".
UNITTEST_SKIP = re.compile(r"^\s*\S+ \(([\w.]+)\)( \[[^\n]*\])? \.\.\. skipped '(.*)'$", re.M)
UNITTEST_BLOCK = re.compile(r"^={50,}\n(?:FAIL|ERROR): \S+ \(([\w.]+)\)( \[[^\n]*\])?\n-{50,}\n(.*?)"
                            r"(?=^={50,}|^-{50,}\nRan )", re.M | re.S)
# The check's closing line (unittest's own counts no passes).
UNITTEST_COUNTS = re.compile(r"^\w+: (\d+) passed, \d+ failed", re.M)


def unittest_results(path):
    with open(path, errors="replace") as stream:
        text = stream.read()
    counts = UNITTEST_COUNTS.findall(text)
    passed = int(counts[-1]) if counts else 0
    skipped = [(where + subtest, why) for where, subtest, why in UNITTEST_SKIP.findall(text)]
    failed = []
    for match in UNITTEST_BLOCK.finditer(text):
        name, subtest, trace = match.groups()
        lines = trace.rstrip().splitlines()
        # The exception and its message: the lines after the traceback's last frame and its source line, but for the
        # markers under that line.
        last_frame = max((i for i, line in enumerate(lines) if line.startswith("  File ")), default=-1)
        why = [line for line in lines[last_frame + 2:] if line.strip() and not re.fullmatch(r"\s*[~^]+\s*", line)]
        failed.append((name + (subtest or ""), 0.0, (why or lines[-3:])[:REASON_LINES]))
    return passed, failed, skipped


def main(kind, path):
    passed, failed, skipped = (junit_results if kind == "junit" else unittest_results)(path)
    print(passed, len(failed), len(skipped))
    for name, seconds, why in failed:
        print(f"  FAILED {name}" + (f" after {seconds:.1f} s" if seconds >= 0.1 else ""))
        for line in why:
            print(f"      {line[:200]}")
    reasons = {}
    for name, why in skipped:
        reasons.setdefault(why, []).append(name)
    for why, names in reasons.items():
        shown = ", ".join(names[:3]) + (f" and {len(names) - 3} more" if len(names) > 3 else "")
        print(f"  skipped {len(names)}: {why} ({shown})")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("junit", "unittest"):
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
