#!/usr/bin/env python3
"""Writes the Zotero fuzz corpus: the calls of the stand-in's scripts as
frames, plus framing faults. Run from this folder."""
import json
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "zotero"))
import fake_peer  # noqa: E402


def frame(tid, payload):
    return struct.pack(">II", tid, len(payload)) + payload


def calls(script):
    out = b""
    kept = {"id": 1}
    for n, step in enumerate(script, 1):
        if "call" in step:
            out += frame(n, fake_peer.compact(fake_peer.substitute(step["call"], kept)))
    return out


here = os.path.dirname(os.path.abspath(__file__))
files = {name: calls(script) for name, script in fake_peer.SCRIPTS.items()}
files["faults"] = (frame(0, b'["Document_getFields",[]]') + frame(1, b"") + frame(2, b"{}") +
                   frame(3, b"[" * 300) + frame(4, b'["Field_setText",[1,"1","<i>x</i>",true]]') +
                   struct.pack(">II", 5, 0xFFFFFFFF))
files["edits"] = b"".join(frame(i, json.dumps(c).encode()) for i, c in enumerate([
    ["Application_getActiveDocument", [3]],
    ["Document_insertField", [1, "Field", 1]],
    ["Document_insertField", [1, "Field", 0]],
    ["Field_setCode", [1, 1, "BIBL {}"]],
    ["Field_setText", [1, 1, "{\\rtf1 {\\i A} B}\nC", True]],
    ["Document_convert", [1, [1, "2"], 0, [2, 0]]],
    ["Document_convertPlaceholdersToFields", [1, ["x"], 1]],
    ["Document_setBibliographyStyle", [1, -360, 360, 480, 240, [720, "x", 1440]]],
    ["Document_setDocumentData", [1, "<data/>"]],
    ["Field_select", [1, 2]],
    ["Field_removeCode", [1, 2]],
    ["Field_delete", [1, 1]],
    ["Document_insertText", [1, "<b>bold</b>"]],
    ["Document_complete", [1]],
], 1))
for name, data in files.items():
    with open(os.path.join(here, name + ".bin"), "wb") as f:
        f.write(data)
