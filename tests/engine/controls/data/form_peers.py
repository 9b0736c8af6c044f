#!/usr/bin/env python3
"""Regenerates form_peers.json: what the peers read from the form that
brivel-cli fills in (a ticked check box, a drop-down set to Green, a date
picker set to 2024-02-29, a rich-text control holding a typed name, the check
box's contents then locked).

    python3 form_peers.py path/to/brivel-cli

Needs LibreOffice (soffice) with python3-uno (run it with the system's
/usr/bin/python3, where the uno module lives) and pandoc. The test compares
the form the engine builds against the values written here."""

import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import office  # noqa: E402  (starts and ends LibreOffice)

HERE = os.path.dirname(os.path.abspath(__file__))
W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
W14 = "{http://schemas.microsoft.com/office/word/2010/wordml}"

# The commands of the form, as the test runs them too.
COMMANDS = [
    'developer.checkBox={"tag":"agree","title":"Agree"}',
    'developer.toggleCheckBox={"control":"agree"}',
    'caret.docEnd={}',
    'text.newParagraph={}',
    'developer.dropDown={"tag":"colour","items":["Red","Green","Blue"]}',
    'developer.chooseItem={"control":"colour","text":"Green"}',
    'text.newParagraph={}',
    'developer.datePicker={"tag":"when"}',
    'developer.setDate={"control":"when","date":"2024-02-29"}',
    'text.newParagraph={}',
    'developer.richText={"tag":"name"}',
    'text.insert={"text":"Ada Lovelace"}',
    'developer.properties={"control":"agree","lockEdit":true}',
]


def markup(path):
    """Each w:sdt of the body: its settings and its text."""
    root = ET.fromstring(zipfile.ZipFile(path).read("word/document.xml"))
    out = []
    for sdt in root.iter(W + "sdt"):
        pr = sdt.find(W + "sdtPr")
        d = {"text": "".join(t.text or "" for t in sdt.iter(W + "t"))}
        for key, tag in (("tag", "tag"), ("id", "id"), ("lock", "lock")):
            el = pr.find(W + tag)
            if el is not None:
                d[key] = el.get(W + "val")
        d["showingPlcHdr"] = pr.find(W + "showingPlcHdr") is not None
        box = pr.find(W14 + "checkbox")
        if box is not None:
            d["checked"] = box.find(W14 + "checked").get(W14 + "val")
        lst = pr.find(W + "dropDownList")
        if lst is not None:
            d["items"] = [li.get(W + "displayText") for li in lst.findall(W + "listItem")]
            d["lastValue"] = lst.get(W + "lastValue")
        date = pr.find(W + "date")
        if date is not None:
            d["fullDate"] = date.get(W + "fullDate")
            fmt = date.find(W + "dateFormat")
            d["dateFormat"] = fmt.get(W + "val") if fmt is not None else None
        out.append(d)
    return out


def libreoffice_text(path, work):
    subprocess.run(["soffice", "--headless", f"-env:UserInstallation=file://{work}/lo", "--convert-to", "txt",
                    "--outdir", work, path], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(work, "form.txt"), encoding="utf-8-sig") as f:
        return [line for line in f.read().splitlines() if line]


def libreoffice_controls(path, work):
    import uno  # noqa: F401  (office.py needs it)

    with office.Office() as lo:
        doc = lo.load(path)
        out = []
        paras = doc.Text.createEnumeration()
        while paras.hasMoreElements():
            portions = paras.nextElement().createEnumeration()
            while portions.hasMoreElements():
                por = portions.nextElement()
                if por.TextPortionType != "ContentControl":
                    continue
                cc = por.ContentControl
                items = [{p.Name: p.Value for p in item}["DisplayText"] for item in cc.ListItems]
                out.append({"checkbox": cc.Checkbox, "checked": cc.Checked, "items": items,
                            "date": cc.Date, "currentDate": cc.CurrentDate, "dateFormat": cc.DateFormat,
                            "showingPlaceholder": cc.ShowingPlaceHolder, "text": cc.Anchor.String})
        doc.close(True)
        return out


def main():
    cli = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        form = os.path.join(work, "form.docx")
        args = [cli, "run"]
        for c in COMMANDS:
            args += ["--cmd", c]
        subprocess.run(args + ["--save", form], check=True)
        refused = subprocess.run([cli, "run", "--file", form, "--cmd", 'developer.toggleCheckBox={"control":"agree"}'],
                                 capture_output=True, text=True)
        values = {
            "markup": markup(form),
            "libreofficeText": libreoffice_text(form, work),
            "libreofficeControls": libreoffice_controls(form, work),
            "pandocText": [line for line in subprocess.run(["pandoc", form, "-t", "plain"], check=True,
                                                           capture_output=True, text=True).stdout.splitlines() if line],
            "secondRunError": refused.stderr.strip().split(": ", 2)[-1],
        }
    with open(os.path.join(HERE, "form_peers.json"), "w", encoding="utf-8") as f:
        json.dump(values, f, ensure_ascii=False, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
