#!/usr/bin/env python3
"""Regenerates three_paras.docx (pandoc, from three_paras.md) and
reply_peers.json: what LibreOffice and pandoc read from the file brivel-cli
saves after a comment on the first paragraph's second word and a reply to
it, and brivel-cli's own listing of the comments before the save and after
opening the saved file again (dates left out: they are the time of the run).

    python3 make_reply_peers.py path/to/brivel-cli

Needs pandoc and LibreOffice (soffice). The test runs the same commands and
compares with the values written here."""

import json
import os
import re
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
COMMANDS = [
    'select.range={"anchor":{"off":6,"path":[0],"story":"body"},"focus":{"off":11,"path":[0],"story":"body"}}',
    'review.newComment={"text":"Check this"}',
    'review.reply={"id":0,"text":"Done"}',
]


def cli(*args):
    out = subprocess.run([sys.argv[1], *args], check=True, capture_output=True, text=True)
    return out.stdout


def listing(text):
    # The result of review.comments as the run printed it.
    for line in reversed(text.splitlines()):
        if line.startswith("review.comments: "):
            items = json.loads(line[len("review.comments: "):])
            for item in items:
                item.pop("date", None)
            return items
    raise SystemExit("no listing in: " + text)


def strings(value, out):
    if isinstance(value, dict):
        if value.get("t") == "Str":
            out.append(value["c"])
            return
        for member in value.values():
            strings(member, out)
    elif isinstance(value, list):
        for item in value:
            strings(item, out)


def comment_spans(value, out):
    if isinstance(value, list):
        for item in value:
            comment_spans(item, out)
        return
    if not isinstance(value, dict):
        return
    if value.get("t") == "Span":
        attr = value["c"][0]
        if "comment-start" in attr[1]:
            author = dict(attr[2]).get("author", "")
            words = []
            strings(value["c"][1], words)
            out.append(author + ": " + " ".join(words))
    for member in value.values():
        comment_spans(member, out)


def main():
    os.chdir(HERE)
    subprocess.run(["pandoc", "three_paras.md", "-o", "three_paras.docx"], check=True)
    with tempfile.TemporaryDirectory() as work:
        saved = os.path.join(work, "c.docx")
        run = ["run", "--print", "--file", "three_paras.docx"]
        for command in COMMANDS:
            run += ["--cmd", command]
        before = listing(cli(*run, "--cmd", "review.comments={}", "--save", saved))
        after = listing(cli("run", "--print", "--file", saved, "--cmd", "review.comments={}"))
        subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + work + "/profile",
                        "--convert-to", "odt", "--outdir", work, saved], check=True, capture_output=True)
        with zipfile.ZipFile(os.path.join(work, "c.odt")) as odt:
            content = odt.read("content.xml").decode("utf-8")
        annotations = []
        for body in re.findall(r"<office:annotation(?: [^>]*)?>(.*?)</office:annotation>", content, re.S):
            author = re.search(r"<dc:creator>(.*?)</dc:creator>", body)
            texts = re.findall(r"<text:p[^>]*>(.*?)</text:p>", body, re.S)
            annotations.append((author.group(1) if author else "") + ": " +
                               " ".join(re.sub(r"<[^>]*>", "", t) for t in texts))
        read = subprocess.run(["pandoc", "--track-changes=all", "-t", "json", saved], check=True,
                              capture_output=True, text=True).stdout
        spans = []
        comment_spans(json.loads(read), spans)
    with open("reply_peers.json", "w") as out:
        json.dump({"commands": COMMANDS, "libreofficeAnnotations": annotations, "pandocComments": spans,
                   "listingBeforeSave": before, "listingAfterOpen": after}, out, indent=1, sort_keys=True)
        out.write("\n")


main()
