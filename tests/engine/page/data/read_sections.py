#!/usr/bin/python3
"""Prints what python-docx reads of a saved document's sections: page size,
orientation, margins and start, and the raw page setup elements."""

import sys

import docx
from docx.oxml.ns import qn

TAGS = ["cols", "lnNumType", "pgNumType", "vAlign", "docGrid", "titlePg"]

d = docx.Document(sys.argv[1])
print("sections", len(d.sections))
for k, s in enumerate(d.sections):
    print(
        "section %d: %.2f x %.2f %s margins %.2f %.2f %.2f %.2f start %s"
        % (k, s.page_width.pt, s.page_height.pt, str(s.orientation).split()[0], s.top_margin.pt, s.bottom_margin.pt,
           s.left_margin.pt, s.right_margin.pt, str(s.start_type).split()[0])
    )
    for tag in TAGS:
        el = s._sectPr.find(qn("w:" + tag))
        if el is None:
            continue
        attrs = " ".join("%s=%s" % (k.split("}")[1], v) for k, v in sorted(el.attrib.items()))
        print("  %s %s" % (tag, attrs))
