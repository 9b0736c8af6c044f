#!/usr/bin/env python3
"""Regenerates the peer fixtures of the LaTeX export test: a small PNG, a
DOCX written by pandoc from source.md (its raw Word XML gives the coloured
and sized text and the table with merged and shaded cells), one written by
LibreOffice from that DOCX, and beside each what pandoc finds in it
(*.expected.json, see latex_summary.py). Needs pandoc and LibreOffice."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from latex_summary import png, summarize_docx  # noqa: E402


def main():
    with open(os.path.join(HERE, "pic.png"), "wb") as f:
        f.write(png(32, 32, (200, 30, 30)))
    subprocess.run(["pandoc", "source.md", "-o", "pandoc.docx"], cwd=HERE, check=True)
    with tempfile.TemporaryDirectory() as tmp:
        profile = "file://" + os.path.join(tmp, "profile")
        out = os.path.join(tmp, "out")
        subprocess.run(["soffice", "--headless", "-env:UserInstallation=" + profile, "--convert-to",
                        "docx:MS Word 2007 XML", "--outdir", out, os.path.join(HERE, "pandoc.docx")],
                       check=True, capture_output=True)
        shutil.copy(os.path.join(out, "pandoc.docx"), os.path.join(HERE, "libreoffice.docx"))
    for name in ("pandoc", "libreoffice"):
        with open(os.path.join(HERE, name + ".expected.json"), "w") as f:
            json.dump(summarize_docx(os.path.join(HERE, name + ".docx")), f, indent=1, sort_keys=True)
            f.write("\n")


if __name__ == "__main__":
    main()
