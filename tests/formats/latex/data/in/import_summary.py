"""What pandoc finds in a document read from LaTeX or DOCX: the flow
summary (headings, list items, table cells, links, bold, italic and struck
texts), the quoted texts and the number of equations, shared by the
fixture maker and the test."""
import json
import os
import sys

FLOW_PEERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "flow", "data", "peers")
sys.path.insert(0, FLOW_PEERS)
from summary import _text, summarize  # noqa: E402

KEYS = ("headings", "items", "cells", "links", "bold", "italic", "struck")


def summarize_import(ast_text):
    found = summarize(ast_text)
    out = {key: found[key] for key in KEYS}
    quoted = []
    equations = []

    def walk(value):
        if isinstance(value, dict):
            if value.get("t") == "Quoted":
                quoted.append(_text(value["c"][1]))
            elif value.get("t") == "Math":
                equations.append(value["c"][0]["t"])
            walk(value.get("c"))
        elif isinstance(value, list):
            for v in value:
                walk(v)

    walk(json.loads(ast_text)["blocks"])
    out["quoted"] = sorted(set(q for q in quoted if q))
    out["equations"] = sorted(equations)
    return out
