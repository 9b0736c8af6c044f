#!/usr/bin/python3
"""Makes the LaTeX file that BM_ReadLatex reads: a report of about 480 pages
like the generated document of the format benchmarks (20 paragraphs a page
with bold, italic, struck and linked words, a bulleted and a numbered list
of three levels every page, a 4 x 3 table every other page, an equation
and a code block every fifth page), written as Markdown and turned into a
standalone LaTeX article by pandoc. Too large to commit; the benchmark
reads it from the path in BRIVEL_BENCH_LATEX (default
/tmp/brivel-bench-480.tex).

Usage: /usr/bin/python3 bench/make_latex_fixture.py [out.tex]"""
import random
import shutil
import subprocess
import sys

WORDS = ("engine document paragraph layout style heading table reader writer format picture page section "
         "character font colour size line spacing indent margin field note bookmark list label caf\u00e9 "
         "na\u00efve r\u00e9sum\u00e9 \u00fcber").split()
PAGES = 480


def sentence(rng, n):
    words = [rng.choice(WORDS) for _ in range(n)]
    for i in range(0, n, 7):
        kind = rng.randrange(4)
        if kind == 0:
            words[i] = "**" + words[i] + "**"
        elif kind == 1:
            words[i] = "*" + words[i] + "*"
        elif kind == 2:
            words[i] = "~~" + words[i] + "~~"
        else:
            words[i] = "[" + words[i] + "](https://example.org/" + words[i] + ")"
    return " ".join(words).capitalize() + "."


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "/tmp/brivel-bench-480.tex"
    if not shutil.which("pandoc"):
        sys.exit("pandoc is not installed")
    rng = random.Random(480)
    parts = ["---\ntitle: Benchmark report\nauthor: Generator\n---\n"]
    for page in range(PAGES):
        parts.append("# Page %d\n" % (page + 1))
        for _ in range(20):
            parts.append(sentence(rng, 14) + "\n")
        parts.append("- one\n    - two\n        - three\n- four\n")
        parts.append("1. one\n    1. two\n        1. three\n2. four\n")
        if page % 2 == 0:
            parts.append("| A | B | C |\n|---|---|---|\n" + "".join(
                "| %s | %s | %s |\n" % (rng.choice(WORDS), rng.choice(WORDS), rng.choice(WORDS)) for _ in range(3)))
        if page % 5 == 0:
            parts.append("$$\\frac{a+b}{%d} + \\sqrt{x_%d}$$\n" % (page, page))
            parts.append("```\ncode line %d\n    indented\n```\n" % page)
    markdown = "\n".join(parts)
    subprocess.run(["pandoc", "-f", "markdown", "-s", "-t", "latex", "--no-highlight", "-o", out],
                   input=markdown, text=True, check=True)


if __name__ == "__main__":
    main()
