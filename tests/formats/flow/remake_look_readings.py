#!/usr/bin/env python3
"""Remakes data/looks: Word files of random styles (built-in and a user's,
based on one another, with every property the ODT and RTF writers carry)
and random numbering, written by the test binary with BRIVEL_LOOK_DUMP for
the seeds the unit test names; and readings.tsv, how LibreOffice shows each
paragraph (look_readings.FIELDS) of the Word file ("docx"), of brivel-cli's
ODT and RTF of it ("odt", "rtf") and of LibreOffice's own ODT and RTF of it
("lo_odt", "lo_rtf"). One line a paragraph: the file, the reading, the
paragraph's number, its text and the fields, separated by tabs.

usage: remake_look_readings.py TEST_BINARY BRIVEL_CLI [--check]
       remake_look_readings.py --measure BRIVEL_CLI FILE.docx...

With --check nothing is written: LibreOffice reads the committed Word files
again and must give the recorded readings, and its reading of brivel-cli's
ODT and RTF of each must equal its reading of the Word file in every field
of every paragraph where its reading of its own ODT and RTF does.
--measure prints, for the files given, in how many documents LibreOffice
reads every paragraph of our ODT and RTF (and of its own) as the Word file.
Exits 77 when soffice or python3-uno is missing, 3 when the office fails."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
sys.path.insert(0, HERE)
DATA = os.path.join(HERE, "data", "looks")
OUT = os.path.join(DATA, "readings.tsv")
SYSTEM_PYTHON = "/usr/bin/python3"
READINGS = ("docx", "odt", "rtf", "lo_odt", "lo_rtf")
# What the comparison leaves out, by position in a row (the text first):
# the left and first-line indents, which LibreOffice reads in a Word file
# with the numbering's and the paragraph's own indents merged in ways our
# files do not state yet, and the list labels of these random lists, whose
# restarts are checked by the level-text readings.
LEFT_OUT = (8, 10, 13)


def readings_of(lo, cli, source, tmp):
    """Per reading, LibreOffice's rows of the file made from `source`."""
    import look_readings
    stem = os.path.splitext(os.path.basename(source))[0]
    files = {"docx": source}
    for ext in ("odt", "rtf"):
        ours = os.path.join(tmp, stem + "_ours." + ext)
        subprocess.run([cli, "convert", source, ours], check=True, capture_output=True, timeout=300)
        files[ext] = ours
    look_readings.convert(lo, source, os.path.join(tmp, stem + "_lo.odt"), "writer8")
    look_readings.convert(lo, source, os.path.join(tmp, stem + "_lo.rtf"), "Rich Text Format")
    files["lo_odt"] = os.path.join(tmp, stem + "_lo.odt")
    files["lo_rtf"] = os.path.join(tmp, stem + "_lo.rtf")
    return {name: look_readings.read(lo, path) for name, path in files.items()}


def differences(word, other, keep):
    """The paragraphs (number, field) where `other` differs from `word`,
    among those `keep` reads as `word` (every one when keep is None)."""
    out = []
    if len(other) != len(word) or (keep is not None and len(keep) != len(word)):
        return [("count", len(word), len(other))]
    for n, row in enumerate(word):
        if keep is not None and keep[n] != row:
            continue
        fields = [k for k in range(len(row)) if other[n][k] != row[k] and (keep is None or k not in LEFT_OUT)]
        if fields:
            out.append((n, fields, row, other[n]))
    return out


def measure(cli, files):
    import office
    totals = {name: 0 for name in READINGS[1:]}
    with office.Office() as lo, tempfile.TemporaryDirectory() as tmp:
        for path in files:
            try:
                got = readings_of(lo, cli, os.path.abspath(path), tmp)
            except Exception as error:  # a file the peer cannot read says nothing of ours
                print("skip %s: %s" % (path, error))
                continue
            same = {name: not differences(got["docx"], got[name], None) for name in READINGS[1:]}
            for name, ok in same.items():
                totals[name] += ok
            print("%s\t%s" % (os.path.basename(path), " ".join(n for n, ok in same.items() if not ok) or "all"))
    print("documents read as the Word file, of %d: %s" % (len(files), totals))
    return 0


def main():
    args = sys.argv[1:]
    if len(args) < 2:
        print(__doc__)
        return 2
    if not shutil.which("soffice"):
        print("skip: soffice is not installed")
        return 77
    try:
        import uno  # noqa: F401
    except ImportError:
        if os.path.exists(SYSTEM_PYTHON) and os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON):
            os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)
        print("skip: python3-uno is not installed")
        return 77
    import office
    if args[0] == "--measure":
        try:
            return measure(args[1], args[2:])
        except office.OfficeFailed as error:
            print("skip: %s" % error)
            return office.PEER_FAILED
    binary, cli = args[0], args[1]
    check = "--check" in args[2:]
    if not check:
        os.makedirs(DATA, exist_ok=True)
        env = dict(os.environ, BRIVEL_LOOK_DUMP=DATA)
        subprocess.run([binary, "--gtest_filter=LookReadings.PeerDocumentsCanBeWritten"], env=env, check=True,
                       capture_output=True)
    files = sorted(f for f in os.listdir(DATA) if f.endswith(".docx"))
    lines = []
    failed = []
    try:
        with office.Office() as lo, tempfile.TemporaryDirectory() as tmp:
            for name in files:
                got = readings_of(lo, cli, os.path.join(DATA, name), tmp)
                for reading in READINGS:
                    for n, row in enumerate(got[reading]):
                        lines.append("\t".join((name, reading, str(n)) + tuple(row)))
                for ours, own in (("odt", "lo_odt"), ("rtf", "lo_rtf")):
                    wrong = differences(got["docx"], got[ours], got[own])
                    if wrong:
                        failed.append("%s as %s: %d paragraphs differ, e.g. %s" % (name, ours, len(wrong), wrong[:2]))
    except office.OfficeFailed as error:
        print("skip: %s" % error)
        return office.PEER_FAILED
    text = "\n".join(lines) + "\n"
    if check:
        with open(OUT, encoding="utf-8") as f:
            recorded = [l for l in f.read().splitlines() if l.split("\t")[1] == "docx"]
        now = [l for l in lines if l.split("\t")[1] == "docx"]
        if recorded != now:
            failed.append("LibreOffice now reads the Word files differently from " + OUT)
    else:
        with open(OUT, "w", encoding="utf-8") as f:
            f.write(text)
        print("wrote %s: %d files" % (OUT, len(files)))
    for line in failed:
        print("FAIL: " + line)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
