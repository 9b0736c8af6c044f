#!/usr/bin/python3
"""Encrypted Word files between brivel-cli and independent peers.

- brivel-cli saves with a password; npm's officecrypto-tool (pinned in
  tests/docx/node, installed by scripts/deps) and Debian's msoffcrypto-tool
  (with its integrity check) decrypt the file, and python-docx reads each
  package as it reads the original; LibreOffice opens the file with the password (a Basic macro in
  a throw-away profile: this machine has no python3-uno) and shows its text.
- A file encrypted by npm's officecrypto-tool opens in brivel-cli with the
  password; a wrong one and none give their messages.

A missing peer is skipped with a message; exit 77 when every peer is missing.
Usage: check_peers.py BRIVEL_CLI
"""
import os
import shutil
import subprocess
import sys
import tempfile
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
NODE_DIR = os.path.join(HERE, "..", "..", "node")
MINIMAL = os.path.join(HERE, "..", "minimal.docx")
# What brivel-cli's document.text gives for minimal.docx.
TEXT = "Hello from a package made by another program."
PASSWORD = "Pässwörd 1"

MACRO = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub OpenWithPassword(sIn As String, sOut As String, sPw As String)
  Dim a(1) As New com.sun.star.beans.PropertyValue
  a(0).Name = &quot;Hidden&quot; : a(0).Value = True
  a(1).Name = &quot;Password&quot; : a(1).Value = sPw
  oDoc = StarDesktop.loadComponentFromURL(ConvertToURL(sIn), &quot;_blank&quot;, 0, a())
  Dim b(0) As New com.sun.star.beans.PropertyValue
  b(0).Name = &quot;FilterName&quot; : b(0).Value = &quot;Text&quot;
  oDoc.storeToURL(ConvertToURL(sOut), b())
  oDoc.close(True)
End Sub
</script:module>
"""
LIBRARY = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE library:library PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "library.dtd">
<library:library xmlns:library="http://openoffice.org/2000/library" library:name="Standard" library:readonly="false" library:passwordprotected="false">
 <library:element library:name="Module1"/>
</library:library>
"""
DIALOGS = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE library:library PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "library.dtd">
<library:library xmlns:library="http://openoffice.org/2000/library" library:name="Standard" library:readonly="false" library:passwordprotected="false"/>
"""
CONTAINER = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE library:libraries PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "libraries.dtd">
<library:libraries xmlns:library="http://openoffice.org/2000/library" xmlns:xlink="http://www.w3.org/1999/xlink">
 <library:library library:name="Standard" library:link="false"/>
</library:libraries>
"""

NODE_ENCRYPT = """
const fs = require('fs');
const officeCrypto = require('officecrypto-tool');
(async () => {
  const input = fs.readFileSync(process.argv[1]);
  const output = await officeCrypto.encrypt(input, {password: process.argv[3]});
  fs.writeFileSync(process.argv[2], output);
})().catch((e) => { console.error(e); process.exit(1); });
"""

failures = []
ran = []


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what + (": " + detail if detail and not ok else ""))
    if not ok:
        failures.append(what)


def cli(brivel, *args, stdin=None):
    return subprocess.run([brivel, *args], capture_output=True, text=True, input=stdin, timeout=120)


def have_module(name):
    return subprocess.run(["/usr/bin/python3", "-c", "import " + name], capture_output=True).returncode == 0


def main():
    brivel = sys.argv[1]
    work = tempfile.mkdtemp(prefix="brivel-crypt-peers-")
    try:
        pw_file = os.path.join(work, "password")
        with open(pw_file, "w", encoding="utf-8") as f:
            f.write(PASSWORD + "\n")
        enc = os.path.join(work, "ours.docx")
        r = cli(brivel, "run", "--file", MINIMAL, "--cmd", 'file.encrypt={"password": "%s"}' % PASSWORD, "--save", enc)
        check("brivel-cli saves with a password", r.returncode == 0, r.stderr)
        r = cli(brivel, "run", "--file", enc, "--password-file", pw_file, "--cmd", "document.text", "--print")
        check("brivel-cli opens its own file", ('"text":"%s"' % TEXT) in r.stdout, r.stdout + r.stderr)

        if have_module("msoffcrypto") and have_module("docx"):
            ran.append("msoffcrypto-tool")
            script = ("import sys, msoffcrypto, docx\n"
                      "f = msoffcrypto.OfficeFile(open(sys.argv[1], 'rb'))\n"
                      "f.load_key(password=sys.argv[3])\n"
                      "f.decrypt(open(sys.argv[2], 'wb'), verify_integrity=True)\n"
                      "a = [p.text for p in docx.Document(sys.argv[2]).paragraphs]\n"
                      "b = [p.text for p in docx.Document(sys.argv[4]).paragraphs]\n"
                      "sys.exit(0 if a == b else 1)\n")
            r = subprocess.run(["/usr/bin/python3", "-c", script, enc, os.path.join(work, "plain.docx"), PASSWORD,
                                MINIMAL], capture_output=True, text=True)
            check("msoffcrypto-tool decrypts it and python-docx reads it as the original", r.returncode == 0, r.stderr)
        else:
            print("skip msoffcrypto-tool: Debian's python3-msoffcrypto-tool or python3-docx is missing")

        soffice = shutil.which("soffice")
        if soffice:
            ran.append("LibreOffice")
            profile = os.path.join(work, "lo-" + uuid.uuid4().hex)
            # A first start lays the profile out; the macro goes in after it.
            subprocess.run([soffice, "--headless", "--terminate_after_init", "-env:UserInstallation=file://" + profile],
                           capture_output=True, timeout=300)
            basic = os.path.join(profile, "user", "basic")
            os.makedirs(os.path.join(basic, "Standard"), exist_ok=True)
            for name, text in [("Standard/Module1.xba", MACRO), ("Standard/script.xlb", LIBRARY),
                               ("Standard/dialog.xlb", DIALOGS), ("script.xlc", CONTAINER),
                               ("dialog.xlc", CONTAINER.replace("script", "dialog"))]:
                with open(os.path.join(basic, name), "w", encoding="utf-8") as f:
                    f.write(text)
            out = os.path.join(work, "lo.txt")
            macro = 'macro:///Standard.Module1.OpenWithPassword("%s","%s","%s")' % (enc, out, PASSWORD)
            subprocess.run([soffice, "--headless", "-env:UserInstallation=file://" + profile, macro],
                           capture_output=True, timeout=300)
            text = open(out, encoding="utf-8-sig").read().strip() if os.path.exists(out) else "(nothing written)"
            check("LibreOffice opens it with the password", text == TEXT, text)
        else:
            print("skip LibreOffice: soffice is missing")

        node = shutil.which("node")
        found = node and os.path.isfile(os.path.join(NODE_DIR, "node_modules", "officecrypto-tool", "package.json"))
        if found:
            ran.append("officecrypto-tool")
            plain = os.path.join(work, "npm-plain.docx")
            r = subprocess.run([node, os.path.join(NODE_DIR, "decrypt.js"), PASSWORD, enc, plain],
                               capture_output=True, text=True)
            check("officecrypto-tool decrypts our file", r.returncode == 0, r.stderr)
            if r.returncode == 0 and have_module("docx"):
                r = subprocess.run(["/usr/bin/python3", "-c",
                                    "import sys, docx\n"
                                    "a = [p.text for p in docx.Document(sys.argv[1]).paragraphs]\n"
                                    "b = [p.text for p in docx.Document(sys.argv[2]).paragraphs]\n"
                                    "sys.exit(0 if a == b else 1)\n", plain, MINIMAL], capture_output=True, text=True)
                check("python-docx reads what officecrypto-tool decrypted as the original", r.returncode == 0, r.stderr)
            theirs = os.path.join(work, "theirs.docx")
            r = subprocess.run([node, "-e", NODE_ENCRYPT, MINIMAL, theirs, PASSWORD], capture_output=True, text=True,
                               env=dict(os.environ, NODE_PATH=os.path.join(NODE_DIR, "node_modules")))
            check("officecrypto-tool encrypts", r.returncode == 0, r.stderr)
            opened = 'file.open={"path": "%s", "password": "%s"}' % (theirs, PASSWORD)
            r = cli(brivel, "run", "--cmd", opened, "--cmd", "document.text", "--print")
            check("brivel-cli opens the file officecrypto-tool encrypted", ('"text":"%s"' % TEXT) in r.stdout,
                  r.stdout + r.stderr)
            r = cli(brivel, "run", "--cmd", 'file.open={"path": "%s", "password": "wrong"}' % theirs)
            check("a wrong password is told", "the password is incorrect" in r.stderr, r.stderr)
            r = cli(brivel, "run", "--cmd", 'file.open={"path": "%s"}' % theirs)
            check("no password is told", "this document is protected with a password" in r.stderr, r.stderr)
        else:
            print("skip officecrypto-tool: node or the package is missing (scripts/deps runs npm ci in tests/docx/node)")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if not ran:
        print("every peer is missing")
        return 77
    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
