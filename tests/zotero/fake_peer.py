#!/usr/bin/env python3
"""A stand-in for Zotero's word-processor integration listener.

It listens on 127.0.0.1 at a free port (printed on standard output as
"PORT <n>"), accepts one connection, checks the command frame byte for
byte, then plays a script of calls, checking each reply byte for byte.
Standard library only.

A script is a list of steps (JSON file or the built-in ones below):
  {"call": ["Method", [args]], "reply": <expected JSON value> | {"err": "message"} | {"err_prefix": "..."},
   "keep": "name"}   -- "keep" remembers reply[0] (a field id) under a name
  {"close": true}    -- close the connection here
  {"raw": "hex bytes"} -- send bytes as they are and close
Arguments may hold {"$": "name"} to use a remembered value.

The exit status is 0 when every frame matched, 1 otherwise (the mismatch
is printed on standard error).
"""

import json
import socket
import struct
import sys


def frame(tid, payload):
    return struct.pack(">II", tid, len(payload)) + payload


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise EOFError("closed after %d of %d bytes" % (len(data), n))
        data += chunk
    return data


def read_frame(conn):
    tid, length = struct.unpack(">II", read_exact(conn, 8))
    return tid, read_exact(conn, length)


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False).encode("utf-8")


def substitute(value, kept):
    if isinstance(value, dict) and set(value) == {"$"}:
        return kept[value["$"]]
    if isinstance(value, list):
        return [substitute(v, kept) for v in value]
    return value


PREFS = ('<data data-version="3" zotero-version="6.0"><session id="abc"/><style id="http://www.zotero.org/styles/apa" '
         'hasBibliography="1" bibliographyStyleHasBeenSet="0"/><prefs><pref name="fieldType" value="ReferenceMark"/>'
         '<pref name="noteType" value="1"/></prefs></data>')
CODE = ('ITEM CSL_CITATION {"citationID":"a1","properties":{"formattedCitation":"(Smith, 2020)","noteIndex":1},'
        '"citationItems":[{"id":1,"uris":["http://zotero.org/users/1/items/ABC"]}],'
        '"schema":"https://github.com/citation-style-language/schema/raw/master/csl-citation.json"}')

# An addEditCitation with note type 1, as Zotero plays it for a footnote style.
ADD_EDIT_CITATION = [
    {"call": ["Application_getActiveDocument", [3]], "reply": [3, 1]},
    {"call": ["Document_getDocumentData", [1]], "reply": ""},
    {"call": ["Document_setDocumentData", [1, PREFS]], "reply": None},
    {"call": ["Document_canInsertField", [1, "Field"]], "reply": True},
    {"call": ["Document_cursorInField", [1, "Field"]], "reply": None},
    {"call": ["Document_insertField", [1, "Field", 1]], "reply_shape": "field", "keep": "id"},
    {"call": ["Field_setCode", [1, {"$": "id"}, CODE]], "reply": None},
    {"call": ["Document_getDocumentData", [1]], "reply": PREFS},
    {"call": ["Field_setText", [1, {"$": "id"}, "(Smith, 2020)", False]], "reply": None},
    {"call": ["Field_getText", [1, {"$": "id"}]], "reply": "(Smith, 2020)"},
    {"call": ["Document_displayAlert", [1, "Citation \u001b[31mupdated\u009b", 0, 3]], "reply": 2},
    {"call": ["Document_complete", [1]], "reply": None},
]

SCRIPTS = {
    "addEditCitation": ADD_EDIT_CITATION,
    # Zotero goes away between two calls.
    "cancelled": [
        {"call": ["Application_getActiveDocument", [3]], "reply": [3, 1]},
        {"call": ["Document_insertField", [1, "Field", 0]], "reply_shape": "field", "keep": "id"},
        {"close": True},
    ],
    # Zotero goes away inside a frame.
    "cut": [
        {"call": ["Application_getActiveDocument", [3]], "reply": [3, 1]},
        {"call": ["Document_insertField", [1, "Field", 0]], "reply_shape": "field", "keep": "id"},
        {"raw": "000000090000"},
    ],
    # A traced call whose method name holds an escape sequence.
    "escapes": [
        {"call": ["Odd\u001b]0;title\u0007", []], "reply": {"err": "Brivel doesn't support Odd\u001b]0;title\u0007"}},
        {"call": ["Document_complete", []], "reply": None},
    ],
}


def check(step, tid, payload, kept):
    want = step.get("reply")
    if step.get("reply_shape") == "field":
        got = json.loads(payload)
        if not (isinstance(got, list) and len(got) == 3 and isinstance(got[0], int)):
            return "expected [id, code, note], got %r" % payload
        if compact(got) != payload:
            return "reply not compact: %r" % payload
        if "keep" in step:
            kept[step["keep"]] = got[0]
        return None
    if isinstance(want, dict) and "err" in want:
        expected = b"ERR:" + want["err"].encode("utf-8")
    else:
        expected = compact(want)
    if payload != expected:
        return "call %d: expected %r, got %r" % (tid, expected, payload)
    return None


def main():
    name = sys.argv[1]
    command = sys.argv[2]
    script = SCRIPTS[name]
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(300)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    conn, _ = listener.accept()
    conn.settimeout(300)
    failures = []
    try:
        tid, payload = read_frame(conn)
        want = compact({"command": command, "templateVersion": 1})
        if tid != 0 or payload != want:
            failures.append("command frame: %r %r" % (tid, payload))
        kept = {}
        next_id = 1
        for step in script:
            if step.get("close"):
                break
            if "raw" in step:
                conn.sendall(bytes.fromhex(step["raw"]))
                break
            payload = compact(substitute(step["call"], kept))
            conn.sendall(frame(next_id, payload))
            rid, reply = read_frame(conn)
            if rid != next_id:
                failures.append("reply id %d for call %d" % (rid, next_id))
            problem = check(step, next_id, reply, kept)
            if problem:
                failures.append(problem)
            next_id += 1
    except (EOFError, OSError) as e:
        failures.append("connection: %s" % e)
    finally:
        conn.close()
        listener.close()
    for f in failures:
        print("fake_peer: " + f, file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
