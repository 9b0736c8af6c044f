#!/usr/bin/env python3
"""Writes numbered-equations.json: text paragraphs with numbered display
equations between them, long enough to run over several pages.

Each equation is one equation array whose rows end with the number mark
"#", so that the running counter numbers them (1), (2), (3), ... in
document order; one equation has two numbered rows and one a written
number, so that the counter is seen to run through arrays and skip
written numbers only in what they show.

Usage: make_numbered_equations.py [OUT]  (default: next to this script)
"""

import json
import pathlib
import sys

OBJECT = "\ufffc"

FILLER = (
    "The paragraphs between the equations only fill the pages, so that the "
    "numbered equations fall on several pages and the running number has to "
    "be carried from one page to the next. "
)


def run(text):
    return {"t": "run", "text": text}


def sup(base, script):
    return {"t": "script", "kind": "sup", "base": [run(base)], "sub": [], "sup": [run(script)]}


def frac(num, den):
    return {"t": "frac", "kind": "bar", "num": [run(num)], "den": [run(den)]}


def para(text):
    return {"kind": "para", "text": text, "runs": [{"len": len(text.encode("utf-8"))}]}


def equation_para(rows, linear):
    obj = {
        "type": "equation",
        "linear": linear,
        "display": True,
        "math": {"nodes": [{"t": "eqArr", "rows": rows}], "jc": "centerGroup"},
    }
    return {"kind": "para", "text": OBJECT, "runs": [{"len": len(OBJECT.encode("utf-8"))}], "objects": [obj]}


# (rows, linear text) of each equation, in document order.
EQUATIONS = [
    ([[run("E=m"), sup("c", "2"), run("#")]], "E=mc^2#"),
    ([[sup("a", "2"), run("+"), sup("b", "2"), run("="), sup("c", "2"), run("#")]], "a^2+b^2=c^2#"),
    ([[run("x&=a+b#")], [run("y&=c-d#")]], "█(x&=a+b#@y&=c-d#)"),
    ([[run("f(x)="), frac("1", "x"), run("#")]], "f(x)=1/x#"),
    ([[run("e=lim n#(5.1)")]], "e=lim n#(5.1)"),
    ([[run("z=x+i y#")]], "z=x+iy#"),
]


def document():
    body = [para("Numbered display equations")]
    for i, (rows, linear) in enumerate(EQUATIONS):
        for _ in range(3):
            body.append(para(FILLER * 6))
        body.append(equation_para(rows, linear))
        body.append(para(f"Text after equation {i + 1}."))
    return {"body": body}


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).with_name(
        "numbered-equations.json")
    out.write_text(json.dumps(document(), ensure_ascii=False, indent=1) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
