#!/usr/bin/env python3
"""Writes equations.json: equations given only by their linear text (no
tree), inline in sentences and on lines of their own, covering fractions,
radicals, delimiters, group characters, bars, border boxes, accents,
scripts, limits, n-ary operators and function names.

The first display equation is a lone fraction and the second a lone square
root, each in a paragraph of its own, so that a test can find the fraction
bar and the radical sign on the rendered page: the page's first lines are
these two equations, below a heading. One display equation is in the
anchor colour 200, 0, 0 (a radical over a fraction: two rules), one inline
fraction is set at 4 pt, where its rule is drawn at the 0.4 pt minimum, and
the last display equation is tall enough that its bracket and radical sign
are built from parts.

Usage: make_equations.py [OUT]  (default: next to this script)
"""

import json
import pathlib
import sys

OBJECT = "\ufffc"


def para(text):
    return {"kind": "para", "text": text, "runs": [{"len": len(text.encode("utf-8"))}]}


def equation(linear, display):
    return {"type": "equation", "linear": linear, "display": display}


def display_para(linear, props=None):
    run = {"len": len(OBJECT.encode("utf-8"))}
    if props:
        run["props"] = props
    return {"kind": "para", "text": OBJECT, "runs": [run], "objects": [equation(linear, True)]}


def inline_para(before, linear, after, props=None):
    runs = [{"len": len(before.encode("utf-8"))}, {"len": len(OBJECT.encode("utf-8"))},
            {"len": len(after.encode("utf-8"))}]
    if props:
        runs[1]["props"] = props
    return {
        "kind": "para",
        "text": before + OBJECT + after,
        "runs": runs,
        "objects": [equation(linear, False)],
    }


# Display equations, one paragraph each, in document order.
DISPLAY = [
    "1/2",                      # a lone bar fraction
    "√x",                       # a lone radical
    "x=(-b±√(b^2-4ac))/2a",     # fraction over a radical
    "√(3&x+1)",                 # a radical with a degree
    "(a│b)+[x/y]+{z}",          # delimited groups, a separator, stretched brackets
    "|x|+├(a)┤",                # bars as delimiters, a closing-only group
    "⏞(a+b+c)┴n+⏟(x+y)┬m",      # group characters with limits
    "¯(x+y)+▁(a)",              # overbar and underbar
    "▭(E=mc^2)",                # a border box
    "x̂+ȳ+a⃗",                   # accents
    "x_i^2+_a^b▒y+e^(-x^2)",    # scripts, sub-superscripts and pre-scripts
    "lim_(n→∞)〖(1+1/n)〗^n=e",  # a limit under a function name
    "∑_(i=1)^n▒i=n(n+1)/2",     # a sum with limits above and below
    "∫_0^1▒x^2 dx=1/3",         # an integral with its limits
    "sin^2 θ+cos^2 θ=1",        # function names
    "log_2 x+max_k a_k",        # function names with scripts and limits
    "(■(1@2@3@4@5@6))=√(■(a@b@c@d@e@f))",  # a bracket and a radical built from parts
]

# The anchor's colour reaches every glyph and rule of an equation.
RED = {"color": {"Rgb": [200, 0, 0]}}
COLOURED = "√(a/b)"

# At 4 points a fraction's rule would be thinner than can be seen.
SMALL = {"size": 4.0}

# (before, linear, after) of the inline equations.
INLINE = [
    ("Inline, a fraction ", "a/b", " sits in the line of text."),
    ("A root ", "√(x^2+y^2)", " measures a distance."),
    ("An integral ", "∫_a^b▒f(x)dx", " in text style."),
    ("A limit ", "lim_(x→0)〖sin x/x〗=1", " with a function name."),
    ("A sum ", "∑_(k=0)^∞▒〖x^k/k!〗", " takes its limits as scripts inline."),
    ("Accents ", "x̃+ẋ", " stand over letters."),
]


def document():
    body = [para("Equations")]
    body += [display_para(linear) for linear in DISPLAY[:2]]
    body.append(para("Equations inline and on lines of their own follow."))
    for before, linear, after in INLINE:
        body.append(inline_para(before, linear, after))
    body.append(inline_para("Small print ", "1/2", " keeps a visible rule.", SMALL))
    body.append(display_para(COLOURED, RED))
    body += [display_para(linear) for linear in DISPLAY[2:]]
    return {"body": body}


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).with_name("equations.json")
    out.write_text(json.dumps(document(), ensure_ascii=False, indent=1) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
