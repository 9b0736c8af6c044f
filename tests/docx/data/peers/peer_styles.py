"""Prints what python-docx reads of a package's styles: the style of each
body paragraph on one line, then the names of the style sheet, one a line."""
import sys

import docx

document = docx.Document(sys.argv[1])
print("paragraphs: " + " | ".join(p.style.name for p in document.paragraphs))
for style in document.styles:
    print(style.name)
