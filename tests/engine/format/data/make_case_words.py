#!/usr/bin/env python3
"""Writes case_words.tsv: each word with Python's str.upper() and str.lower()
of it, the peer the change-case command is checked against."""
import os

WORDS = [
    "hello", "WORLD", "MiXeD", "straße", "STRASSE", "ΟΔΟΣ", "ΣΟΦΟΣ", "Σ", "ΑΣ", "ὈΔΥΣΣΕΎΣ",
    "İstanbul", "ıi", "ǅungla", "ﬁne", "ŉ", "ǰ", "Ωmega", "café", "ÇAĞRI", "ﬀ", "ΐ", "Ꭰꭰ", "𐐀𐐨",
]

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'case_words.tsv'), 'w', encoding='utf-8') as f:
    f.write('# word\tupper\tlower (Python str.upper() and str.lower())\n')
    for w in WORDS:
        f.write('%s\t%s\t%s\n' % (w, w.upper(), w.lower()))
