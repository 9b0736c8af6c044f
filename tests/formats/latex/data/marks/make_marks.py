#!/usr/bin/python3
"""Remakes the DOCX twins of acc.md and acc3.md with pandoc (acc.docx,
acc3.docx: equations with accents, underlines, primes and text, and letters
with two marks), the inputs of ../../check_latex_two_marks.py. letters.md (one
letter a paragraph: Vietnamese, Yoruba, pinyin, Latin Extended Additional)
is read by brivel-cli itself.

Usage: python3 make_marks.py (needs pandoc)"""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))

for name in ("acc", "acc3"):
    subprocess.run(["pandoc", os.path.join(HERE, name + ".md"), "-o", os.path.join(HERE, name + ".docx")], check=True)
