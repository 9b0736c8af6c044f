#!/usr/bin/env python3
"""`brivel-cli zotero` end to end against fake_peer.py.

usage: cli_test.py BRIVEL_CLI EXAMPLES_DIR WORK_DIR

The saved document is read from outside: unzip for the field instruction
and the custom properties, pandoc for the citation text in the footnote
(each check skipped with a message when its tool is missing).
"""

import os
import shutil
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
CLI, EXAMPLES, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
os.makedirs(WORK, exist_ok=True)
failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)


def play(script, command, extra):
    peer = subprocess.Popen([sys.executable, os.path.join(HERE, "fake_peer.py"), script, command],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    port = peer.stdout.readline().split()[1]
    run = subprocess.run([CLI, "zotero", command, os.path.join(EXAMPLES, "handbook.docx"), "--port", port] + extra,
                         capture_output=True, text=True, timeout=300)
    _, peer_err = peer.communicate(timeout=300)
    expect(peer.returncode == 0, "%s: the peer saw: %s" % (script, peer_err))
    return run


# The whole citation in a new footnote.
out = os.path.join(WORK, "cited.docx")
if os.path.exists(out):
    os.remove(out)
run = play("addEditCitation", "addEditCitation", ["--cmd", "caret.docEnd={}", "--save", out])
expect(run.returncode == 0, "addEditCitation: exit %d: %s" % (run.returncode, run.stderr))
expect(run.stderr == "Zotero: Citation \\u{1b}[31mupdated\\u{9b}\n12 calls, completed\nwrote %s\n" % out,
       "addEditCitation: stderr %r" % run.stderr)
expect(os.path.exists(out), "addEditCitation: nothing saved")
if os.path.exists(out):
    with zipfile.ZipFile(out) as z:
        notes = z.read("word/footnotes.xml").decode("utf-8")
        custom = z.read("docProps/custom.xml").decode("utf-8")
    expect("ADDIN ZOTERO_ITEM CSL_CITATION {&quot;citationID&quot;" in notes or
           'ADDIN ZOTERO_ITEM CSL_CITATION {"citationID"' in notes, "no Zotero field in word/footnotes.xml")
    expect('name="ZOTERO_PREF_1"' in custom, "no ZOTERO_PREF_1 in docProps/custom.xml")
    # Stored with the field type Word's plugin reads.
    expect("value=&quot;Field&quot;" in custom, "the field type was not stored as Field")
    if shutil.which("pandoc"):
        text = subprocess.run(["pandoc", out, "-t", "plain"], capture_output=True, text=True).stdout
        expect("[1] (Smith, 2020)" in text, "pandoc does not show the footnote: %r" % text[-200:])
    else:
        print("skipped the pandoc check: pandoc is not installed")

# Zotero goes away between calls: reported, and the save still runs.
out = os.path.join(WORK, "cancelled.docx")
if os.path.exists(out):
    os.remove(out)
run = play("cancelled", "refresh", ["--save", out])
expect(run.returncode == 0, "cancelled: exit %d: %s" % (run.returncode, run.stderr))
expect(run.stderr == "2 calls, ended without completing (cancelled?)\nwrote %s\n" % out,
       "cancelled: stderr %r" % run.stderr)
expect(os.path.exists(out), "cancelled: nothing saved")

# Zotero goes away inside a frame: the error, and nothing saved.
out = os.path.join(WORK, "cut.docx")
if os.path.exists(out):
    os.remove(out)
run = play("cut", "refresh", ["--save", out])
expect(run.returncode == 1, "cut: exit %d" % run.returncode)
expect(run.stderr == "brivel-cli: unexpected data from Zotero: connection closed inside a frame header\n",
       "cut: stderr %r" % run.stderr)
expect(not os.path.exists(out), "cut: saved all the same")

# A traced call whose method name holds escape sequences prints escaped.
run = play("escapes", "refresh", ["--trace"])
expect(run.returncode == 0, "escapes: exit %d" % run.returncode)
expect("\x1b" not in run.stderr and "\x07" not in run.stderr, "escapes: raw control characters: %r" % run.stderr)
expect("← Odd\\u{1b}]0;title\\u{7} []\n→ ERR:Brivel doesn't support Odd\\u{1b}]0;title\\u{7}\n" in run.stderr,
       "escapes: trace %r" % run.stderr)

for f in failures:
    print("FAIL: " + f)
sys.exit(1 if failures else 0)
