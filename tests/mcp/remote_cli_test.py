#!/usr/bin/env python3
"""`brivel-cli mcp --connect` end to end against a fake app on 127.0.0.1:
raw JSON-RPC lines on standard input, the tool results on standard output,
and the request lines the app read.

Usage: remote_cli_test.py BRIVEL_CLI"""

import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fake_app import FakeApp, closed_port  # noqa: E402

CLI = sys.argv[1]
GET_TEXT = '{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_text"}}\n'
INITIALIZE = '{"jsonrpc":"2.0","id":0,"method":"initialize","params":{}}\n'
failures = []


def check(what, condition, detail=""):
    if not condition:
        failures.append(f"{what}: {detail}")


def run(args, appdata, stdin):
    env = {k: v for k, v in os.environ.items() if k != "BRIVEL_CONTROL_KEY"}
    env["APPDATA"] = appdata
    return subprocess.run([CLI] + args, input=stdin, capture_output=True, text=True, env=env, timeout=300)


def replies(out):
    return {r["id"]: r for r in (json.loads(line) for line in out.splitlines() if line)}


def tool_text(reply):
    return reply["result"]["content"][0]["text"], reply["result"]["isError"]


def key_file(appdata, port, mode, text="sekrit-key\n"):
    folder = os.path.join(appdata, "Brivel")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    path = os.path.join(folder, f"control-key.local-{port}")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(path, mode)
    return path


def main():
    if os.path.exists("/.flatpak-info"):
        print("inside a Flatpak sandbox the key file is named by its instance id; skipped")
        return 77

    # The key file read, the request line byte for byte, the app's answer
    # handed back as the tool's result.
    with tempfile.TemporaryDirectory() as appdata:
        app = FakeApp([{"id": 1, "ok": True, "result": {"text": "Hello from the app"}}])
        key_file(appdata, app.port, 0o600)
        address = f"127.0.0.1:{app.port}"
        r = run(["mcp", "--connect", address], appdata, INITIALIZE + GET_TEXT)
        app.close()
        check("get_text: exit", r.returncode == 0, r.stderr)
        check("get_text: nothing on stderr", r.stderr == "", r.stderr)
        got = replies(r.stdout)
        check("get_text: instructions", f"connected to the Brivel app at {address}" in
              got.get(0, {}).get("result", {}).get("instructions", ""), r.stdout)
        check("get_text: result", tool_text(got[1]) == ('{\n  "text": "Hello from the app"\n}', False), r.stdout)
        check("get_text: request", app.seen() == [
            '{"id":1,"key":"sekrit-key","method":"engine.execute",'
            '"params":{"command":"document.text","params":{}}}\n'], app.seen())

    # A key file that others may read: the call fails and the app reads
    # nothing.
    with tempfile.TemporaryDirectory() as appdata:
        app = FakeApp([{"ok": True}])
        path = key_file(appdata, app.port, 0o644)
        r = run(["mcp", "--connect", f"127.0.0.1:{app.port}"], appdata, GET_TEXT)
        app.close()
        check("mode 644: exit", r.returncode == 0, r.stderr)
        text, is_error = tool_text(replies(r.stdout)[1])
        check("mode 644: error", is_error and text ==
              f"no control key: {path} must be your own file, readable by you alone (chmod 600 {path})", text)
        check("mode 644: app saw nothing", app.seen() == [], app.seen())

    # An address text that is no loopback address, though it reaches
    # 127.0.0.1: one warning, and requests without the key.
    with tempfile.TemporaryDirectory() as appdata:
        app = FakeApp([{"ok": True, "result": {"text": "a"}}, {"error": "unauthorized"}])
        key_file(appdata, app.port, 0o600)
        address = f"127.1:{app.port}"
        r = run(["mcp", "--connect", address], appdata, GET_TEXT + GET_TEXT.replace('"id":1', '"id":2'))
        app.close()
        warning = (f"{address} is not a loopback address, so the control key is not sent (it only goes to "
                   "127.0.0.0/8, ::1 and localhost) and the app refuses requests; reach the app through "
                   "127.0.0.1, for example with an SSH tunnel")
        check("127.1: warning once", r.stderr == f"brivel-cli: {warning}\n", r.stderr)
        seen = app.seen()
        check("127.1: no key", len(seen) == 2 and all('"key"' not in line for line in seen), seen)
        check("127.1: second id", len(seen) == 2 and seen[1].startswith('{"id":2,"method":"engine.execute"'), seen)
        got = replies(r.stdout)
        check("127.1: refusal", tool_text(got[2]) == (f"unauthorized: {warning}", True), r.stdout)

    # Nothing listens: the run ends at once naming the address as typed.
    port = closed_port()
    with tempfile.TemporaryDirectory() as appdata:
        r = run(["mcp", "--connect", f"127.0.0.1:{port}"], appdata, GET_TEXT)
        check("refused: exit", r.returncode == 1, r.returncode)
        check("refused: message", r.stderr.startswith(f"brivel-cli: can't reach the Brivel app at 127.0.0.1:{port}: ")
              and r.stderr.endswith("\n") and r.stdout == "", r.stderr)

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
