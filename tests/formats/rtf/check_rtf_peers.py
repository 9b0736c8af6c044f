#!/usr/bin/env python3
"""brivel-cli's RTF against its peers.

usage: check_rtf_peers.py BRIVEL_CLI

- RTF that LibreOffice wrote (data/peers/lo_*.rtf) is converted to DOCX;
  pandoc must find in our DOCX what it found in LibreOffice's own DOCX of
  the same RTF (the committed lo_*.expected.json).
- The DOCX sources (data/peers/*.docx) are converted to RTF, which must be
  7-bit; our reader must read back the words of the source; pandoc must
  find in it (`pandoc -f rtf`) what it finds in the source (the committed
  *.expected.json), and so must pandoc in the DOCX LibreOffice makes of it.

The checks that need a peer are left out, with a message, when it is
missing; exits 77 (skipped) when no peer could be asked.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PEERS = os.path.join(HERE, "data", "peers")
sys.path.insert(0, os.path.join(HERE, "..", "flow", "data", "peers"))
from summary import summarize  # noqa: E402

SOURCES = ("rich", "handbook")


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, **kwargs)


def convert(cli, source, target):
    done = run([cli, "convert", source, target], text=True)
    if done.returncode != 0:
        raise SystemExit("convert %s failed: %s" % (source, done.stderr))


def words(cli, path):
    done = run([cli, "text", path], text=True)
    if done.returncode != 0:
        raise SystemExit("text %s failed: %s" % (path, done.stderr))
    return done.stdout.split()


def pandoc(path, kind):
    return summarize(run(["pandoc", "-f", kind, "-t", "json", path], text=True, check=True).stdout)


def compare(found, expected, what, skip=()):
    failures = []
    for key, wanted in expected.items():
        if key in skip:
            continue
        if key == "images":
            if found["images"] != wanted:
                failures.append("%s: %d pictures, %d expected" % (what, found["images"], wanted))
            continue
        missing = sorted(set(wanted) - set(found[key]))
        if missing:
            failures.append("%s: %s missing: %s (found %s)" % (what, key, missing, found[key]))
    return failures


def soffice_docx(rtf, outdir):
    profile = tempfile.mkdtemp(prefix="lo-")
    try:
        run(["soffice", "--headless", "-env:UserInstallation=file://" + profile, "--convert-to", "docx", "--outdir",
             outdir, rtf], check=True)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    return os.path.join(outdir, os.path.splitext(os.path.basename(rtf))[0] + ".docx")


def main():
    cli = sys.argv[1]
    has_pandoc = shutil.which("pandoc") is not None
    has_soffice = shutil.which("soffice") is not None
    if not has_pandoc:
        print("skip: pandoc is not installed: the readings of pandoc are not compared")
    if not has_soffice:
        print("skip: soffice is not installed: LibreOffice does not read our RTF")
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for name in SOURCES:
            with open(os.path.join(PEERS, name + ".expected.json")) as f:
                expected = json.load(f)
            with open(os.path.join(PEERS, "lo_" + name + ".expected.json")) as f:
                expected_lo = json.load(f)

            ours = os.path.join(tmp, "lo_" + name + ".docx")
            convert(cli, os.path.join(PEERS, "lo_" + name + ".rtf"), ours)
            if has_pandoc:
                # A code block's style ("Source Code") is no kind the RTF
                # reader knows by name; the code runs stay code runs.
                failures += compare(pandoc(ours, "docx"), expected_lo, "lo_%s.rtf through our DOCX" % name,
                                    skip=("code",))

            source = os.path.join(PEERS, name + ".docx")
            out = os.path.join(tmp, name + ".rtf")
            convert(cli, source, out)
            with open(out, "rb") as f:
                raw = f.read()
            if any(b >= 0x80 for b in raw):
                failures.append("%s.rtf: bytes beyond 7-bit ASCII" % name)
            if words(cli, out) != words(cli, source):
                failures.append("%s.rtf: our reader reads other words than the source holds" % name)
            if has_pandoc:
                failures += compare(pandoc(out, "rtf"), expected, "pandoc -f rtf of %s.rtf" % name)
            if has_pandoc and has_soffice:
                back = os.path.join(tmp, "back")
                os.makedirs(back, exist_ok=True)
                # LibreOffice's DOCX keeps no code style pandoc knows.
                failures += compare(pandoc(soffice_docx(out, back), "docx"), expected,
                                    "LibreOffice's DOCX of %s.rtf" % name, skip=("code",))
    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        return 1
    if not has_pandoc:
        return 77
    print("ok: %d sources" % len(SOURCES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
