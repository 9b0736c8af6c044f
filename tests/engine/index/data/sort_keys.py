#!/usr/bin/env python3
"""Regenerates sort_keys.txt: index entries that are awkward to sort, with
the keys Python's str.lower gives them, and the order an index lists them in.

An entry's levels are split at ":", trimmed and lower-cased one by one;
entries compare level by level by the UTF-8 bytes of their keys, a prefix
first; entries whose keys are equal are one entry, shown as first written.

The file holds one "entry<TAB>key" line per entry in the order written
(levels of the key joined by ":"), a line "--", then the entries in index
order, one a line.
"""
import os

ENTRIES = [
    "Zebra", "élan", "Élan", "zebra",
    "10", "9", "2nd",
    "ß", "SS", "ss", "Straße", "STRASSE",
    "İstanbul", "Istanbul", "istanbul", "ıslak",
    "ΟΔΟΣ", "οδοσ", "Σ", "ΣΑ",
    "\u212a", "k", "K",
    "\u01c4", "\u01c5", "\u01c6",
    "\ufb01le", "FILE", "\uff21",
    "Ab", "Ab:x", "Abc", "Ab:X", "ab: Y",
]


def levels(entry):
    return [part.strip() for part in entry.split(":") if part.strip()]


def key(entry):
    return [level.lower() for level in levels(entry)]


def main():
    first = {}
    for entry in ENTRIES:
        first.setdefault(tuple(key(entry)), entry)
    ordered = sorted(first.items(), key=lambda item: [level.encode("utf-8") for level in item[0]])
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "sort_keys.txt"), "w", encoding="utf-8", newline="\n") as out:
        for entry in ENTRIES:
            out.write(f"{entry}\t{':'.join(key(entry))}\n")
        out.write("--\n")
        for _, entry in ordered:
            out.write(f"{entry}\n")


if __name__ == "__main__":
    main()
