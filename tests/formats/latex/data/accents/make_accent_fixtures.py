#!/usr/bin/env python3
"""Remakes the accent fixtures of the LaTeX writer's tests.

usage: make_accent_fixtures.py  (in this folder; needs pandoc)

equation_accents_pandoc.docx is pandoc's DOCX of equation_accents_pandoc.md:
math accents (hat, dot, vec, bar, tilde, double dot, a dotless i) in inline
and display equations, and accented letters in text. equation_accents.docx
takes pandoc's package and puts in its body the cases pandoc does not write:
precomposed letters in an equation, the bar accent U+203E, an overbar over
two letters, and the caron, breve, acute, grave, triple dot, hat and vector
accents over one and two letters.
"""
import os
import subprocess
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
BODY = '<w:p><w:pPr><w:pStyle w:val="FirstParagraph" /></w:pPr><w:r><w:t xml:space="preserve">Math precomposed:</w:t></w:r><w:r><w:t xml:space="preserve"> </w:t></w:r><m:oMath><m:r><m:t>â</m:t></m:r><m:r><m:rPr><m:sty m:val="p" /></m:rPr><m:t>+</m:t></m:r><m:r><m:t>ẋ</m:t></m:r><m:r><m:rPr><m:sty m:val="p" /></m:rPr><m:t>=</m:t></m:r><m:acc><m:accPr><m:chr m:val="⃗" /></m:accPr><m:e><m:r><m:t>v</m:t></m:r></m:e></m:acc></m:oMath><w:r><w:t xml:space="preserve"> </w:t></w:r><w:r><w:t xml:space="preserve">and</w:t></w:r><w:r><w:t xml:space="preserve"> </w:t></w:r><m:oMath><m:acc><m:accPr><m:chr m:val="‾" /></m:accPr><m:e><m:r><m:t>y</m:t></m:r></m:e></m:acc></m:oMath><w:r><w:t xml:space="preserve"> </w:t></w:r><w:r><w:t xml:space="preserve">and</w:t></w:r><w:r><w:t xml:space="preserve"> </w:t></w:r><m:oMath><m:bar><m:barPr><m:pos m:val="top" /></m:barPr><m:e><m:r><m:t>a</m:t></m:r><m:r><m:t>b</m:t></m:r></m:e></m:bar></m:oMath><w:r><w:t xml:space="preserve"> </w:t></w:r><w:r><w:t xml:space="preserve">and</w:t></w:r><w:r><w:t xml:space="preserve"> </w:t></w:r><m:oMath><m:acc><m:accPr><m:chr m:val="̌" /></m:accPr><m:e><m:r><m:t>c</m:t></m:r></m:e></m:acc></m:oMath><w:r><w:t xml:space="preserve"> </w:t></w:r><m:oMath><m:acc><m:accPr><m:chr m:val="̆" /></m:accPr><m:e><m:r><m:t>u</m:t></m:r></m:e></m:acc></m:oMath><w:r><w:t xml:space="preserve"> </w:t></w:r><m:oMath><m:acc><m:accPr><m:chr m:val="́" /></m:accPr><m:e><m:r><m:t>e</m:t></m:r></m:e></m:acc></m:oMath><w:r><w:t xml:space="preserve"> </w:t></w:r><m:oMath><m:acc><m:accPr><m:chr m:val="̀" /></m:accPr><m:e><m:r><m:t>o</m:t></m:r></m:e></m:acc></m:oMath><w:r><w:t xml:space="preserve"> </w:t></w:r><m:oMath><m:acc><m:accPr><m:chr m:val="⃛" /></m:accPr><m:e><m:r><m:t>q</m:t></m:r></m:e></m:acc></m:oMath><w:r><w:t xml:space="preserve"> </w:t></w:r><m:oMath><m:acc><m:accPr><m:chr m:val="̂" /></m:accPr><m:e><m:r><m:t>x</m:t></m:r><m:r><m:t>y</m:t></m:r></m:e></m:acc></m:oMath><w:r><w:t xml:space="preserve"> </w:t></w:r><m:oMath><m:acc><m:accPr><m:chr m:val="⃗" /></m:accPr><m:e><m:r><m:t>A</m:t></m:r><m:r><m:t>B</m:t></m:r></m:e></m:acc></m:oMath><w:r><w:t xml:space="preserve">.</w:t></w:r></w:p>'


def main():
    source = os.path.join(HERE, "equation_accents_pandoc.md")
    pandoc = os.path.join(HERE, "equation_accents_pandoc.docx")
    subprocess.run(["pandoc", source, "-o", pandoc], check=True)
    with zipfile.ZipFile(pandoc) as z:
        parts = {name: z.read(name) for name in z.namelist()}
    xml = parts["word/document.xml"].decode("utf-8")
    start = xml.index("<w:body>") + len("<w:body>")
    xml = xml[:start] + BODY + xml[xml.index("<w:sectPr", start):]
    parts["word/document.xml"] = xml.encode("utf-8")
    with zipfile.ZipFile(os.path.join(HERE, "equation_accents.docx"), "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)


if __name__ == "__main__":
    main()
