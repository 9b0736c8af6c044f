#!/usr/bin/python3
"""Opens a Word document in LibreOffice (through python3-uno), updates every
index in it there and prints the text of each index, one entry a line as
"entry, page, page" and letter headings alone. When no index came in with
the file, one is inserted at the end (with letter headings) and made from
the index marks that did.

Usage: lo_index.py DOCUMENT.docx

LibreOffice runs headless with a profile of its own in a temporary folder
(tests/support/office.py starts and ends it). Exit code 2 means LibreOffice or
its Python bridge is missing, 3 that LibreOffice itself failed to start (the
peer's failure, said on stderr).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
try:
    import uno  # noqa: F401  (office.py needs it)
except ImportError:
    print("python3-uno is not installed", file=sys.stderr)
    sys.exit(2)
import office


def normalized(lines, title):
    """The index's lines as "entry, page, page", headings alone: LibreOffice
    gives each page number a line of its own after a tab."""
    out = []
    for line in lines:
        if line == title and not out:
            continue
        if line.startswith("\t") and out:
            out[-1] += ", " + line.strip()
        else:
            out.append(line.rstrip("\t"))
    return out


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 1
    path = os.path.abspath(sys.argv[1])
    try:
        lo = office.Office()
    except office.OfficeFailed as failed:
        print(failed, file=sys.stderr)
        return 2 if "not installed" in str(failed) else office.PEER_FAILED
    with lo:
        document = lo.load(path)
        indexes = document.getDocumentIndexes()
        if indexes.getCount() == 0:
            # No index came in with the file: one made here from the
            # index marks that did, with letter headings.
            print("# no index imported; one inserted at the end")
            index = document.createInstance("com.sun.star.text.DocumentIndex")
            index.UseAlphabeticalSeparators = True
            text = document.getText()
            text.insertTextContent(text.getEnd(), index, False)
        for k in range(indexes.getCount()):
            index = indexes.getByIndex(k)
            index.update()
            print(f"# {index.getServiceName()}")
            lines = index.getAnchor().getString().replace("\r\n", "\n").split("\n")
            for line in normalized(lines, index.getPropertyValue("Title")):
                print(line)
        document.close(True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
