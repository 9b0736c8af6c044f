#!/usr/bin/env python3
"""Makes the pandoc-written article the LaTeX import is checked on:
article.md through `pandoc -s -t latex --no-highlight` gives article.tex,
and what pandoc itself reads in that LaTeX (headings, list items, links,
bold, italic and struck texts, table cells, quoted texts, equations) goes
to article.expected.json. Run from anywhere; needs pandoc."""
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from import_summary import summarize_import  # noqa: E402


def main():
    md = os.path.join(HERE, "article.md")
    tex = os.path.join(HERE, "article.tex")
    subprocess.run(["pandoc", "-f", "markdown", "-s", "-t", "latex", "--no-highlight", md, "-o", tex], check=True)
    ast = subprocess.run(["pandoc", "-f", "latex", "-t", "json", tex], check=True, capture_output=True,
                         text=True).stdout
    with open(os.path.join(HERE, "article.expected.json"), "w") as f:
        json.dump(summarize_import(ast), f, indent=1, sort_keys=True, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
