#!/usr/bin/env python3
"""Prints the regex agreement table of find_regex_test.cpp: each pattern's
matches over TEXT as Python's re finds them (byte offsets into the UTF-8
text, empty matches left out as the search drops them)."""
import re

TEXT = "The cat sat on the mat; 12 cats, 3 dogs. \u00c9tude na\u00efve caf\u00e9 THE end"
PATTERNS = [
    ("cat", 0), (r"\bcat\b", 0), (r"[a-z]+s\b", 0), (r"\d+", 0), ("c.t", 0), ("a|the", 0),
    (r"(\w+) (\w+)", 0), (r"t\w*", 0), ("\u00e9", 0), (r"[^ ]+\.", 0), (r"\w+$", 0), (r"^\w+", 0),
    ("s?at", 0), ("the", re.I), (r"(?:ca|ma)t", 0), (r"\w*", 0), ("caf\u00c9", re.I),
]

def byte_off(i):
    return len(TEXT[:i].encode("utf-8"))

for pattern, flags in PATTERNS:
    try:
        spans = [f"{byte_off(m.start())}-{byte_off(m.end())}" for m in re.finditer(pattern, TEXT, flags) if m.end() > m.start()]
        print(pattern, "i" if flags else "", " ".join(spans))
    except re.error as e:
        print(pattern, "error", e)
