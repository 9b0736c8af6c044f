#!/usr/bin/python3
"""sheet_rows on the committed peer-written workbooks gives exactly the
texts in expected.json (written by make.py from the generators' values)."""

import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    if len(sys.argv) != 2:
        print("usage: check.py SHEET_ROWS", file=sys.stderr)
        return 2
    tool = sys.argv[1]
    with open(os.path.join(HERE, "expected.json"), encoding="utf-8") as f:
        cases = json.load(f)
    failures = 0
    for case in cases:
        command = [tool, os.path.join(HERE, case["file"])] + case.get("args", [])
        run = subprocess.run(command, capture_output=True, text=True)
        label = " ".join([case["file"]] + case.get("args", []))
        if "error" in case:
            ok = run.returncode == 1 and run.stderr.strip() == case["error"] and run.stdout == ""
            got = "exit %d, stderr %r" % (run.returncode, run.stderr.strip())
        else:
            try:
                got = json.loads(run.stdout) if run.returncode == 0 else "exit %d: %s" % (run.returncode, run.stderr)
            except json.JSONDecodeError as e:
                got = "not JSON (%s): %r" % (e, run.stdout)
            # Workbooks within the reader's limits give no warnings.
            ok = got == case["expected"] and run.stderr == ""
            if run.stderr:
                got = "%s, stderr %r" % (got, run.stderr)
        if not ok:
            failures += 1
            print("FAIL %s\n  expected %s\n  got      %s" % (label, case.get("error", case.get("expected")), got))
        else:
            print("ok   %s" % label)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
