#!/usr/bin/env python3
"""The page size, margins and orientation of our ODT and RTF, against
LibreOffice.

usage: check_page_peers.py BRIVEL_CLI

For a few pages (Letter with narrow margins, A4 landscape with a margin of
its own on each side), brivel-cli writes a Word file, converts it to ODT
and RTF and reads those back: the page must come back as it was written.
With LibreOffice: its PDF of our ODT and RTF has our page size (pdfinfo),
and the ODT and RTF it writes of our Word file read back with the page of
that file. Exits 77 (skipped) with a message when LibreOffice or pdfinfo
is missing, after the checks that need neither.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

PAGES = {
    "narrow": ['layout.margins={"top":30,"bottom":30,"left":30,"right":30}'],
    "a4_landscape": ['layout.size={"name":"A4"}', 'layout.margins={"top":30,"bottom":40,"left":50,"right":60}',
                     'layout.orientation={"value":"landscape"}'],
}
KEYS = ("pageW", "pageH", "marginTop", "marginBottom", "marginLeft", "marginRight", "landscape")
# Points: twips and the hundredths of a point the formats write round.
NEAR = 0.1


def run(args):
    return subprocess.run(args, check=True, capture_output=True, text=True, timeout=300)


def page(cli, path, tmp):
    out = os.path.join(tmp, os.path.basename(path) + ".json")
    run([cli, "convert", path, out])
    with open(out, encoding="utf-8") as f:
        section = json.load(f)["lastSection"]
    return {k: section[k] for k in KEYS}


def differs(got, want, keys=KEYS, near=NEAR):
    bad = []
    for k in keys:
        same = got[k] == want[k] if isinstance(want[k], bool) else abs(got[k] - want[k]) <= near
        if not same:
            bad.append(f"{k} {got[k]} (want {want[k]})")
    return bad


def soffice(source, target, outdir, profile):
    run(["soffice", "--headless", "-env:UserInstallation=file://" + profile, "--convert-to", target, "--outdir",
         outdir, source])
    return os.path.join(outdir, os.path.splitext(os.path.basename(source))[0] + "." + target)


def main():
    cli = sys.argv[1]
    failures = 0
    has_peers = shutil.which("soffice") is not None and shutil.which("pdfinfo") is not None
    with tempfile.TemporaryDirectory() as tmp:
        profile = os.path.join(tmp, "profile")
        for name, steps in PAGES.items():
            docx = os.path.join(tmp, name + ".docx")
            args = [cli, "run", "--cmd", 'text.insert={"text":"A page of its own."}']
            for step in steps:
                args += ["--cmd", step]
            run(args + ["--save", docx])
            want = page(cli, docx, tmp)
            for kind in ("odt", "rtf"):
                ours = os.path.join(tmp, name + "." + kind)
                run([cli, "convert", docx, ours])
                for problem in differs(page(cli, ours, tmp), want):
                    print(f"FAIL {name}.{kind} read back: {problem}")
                    failures += 1
                if not has_peers:
                    continue
                lo_dir = os.path.join(tmp, "lo_" + kind)
                os.makedirs(lo_dir, exist_ok=True)
                pdf = soffice(ours, "pdf", lo_dir, profile)
                size = re.search(r"Page size:\s+([\d.]+) x ([\d.]+) pts", run(["pdfinfo", pdf]).stdout)
                drawn = {"pageW": float(size.group(1)), "pageH": float(size.group(2))}
                # LibreOffice keeps a page size in hundredths of a millimetre.
                for problem in differs(drawn, want, ("pageW", "pageH"), 0.5):
                    print(f"FAIL LibreOffice's PDF of our {name}.{kind}: {problem}")
                    failures += 1
                theirs = soffice(docx, kind, lo_dir, profile)
                for problem in differs(page(cli, theirs, tmp), want):
                    print(f"FAIL LibreOffice's {kind} of {name}.docx read: {problem}")
                    failures += 1
    if failures:
        print(f"{failures} failed")
        return 1
    if not has_peers:
        print("skip: soffice or pdfinfo is missing: only our own round trips were checked")
        return 77
    print("page setup: LibreOffice agrees")
    return 0


if __name__ == "__main__":
    sys.exit(main())
