#!/usr/bin/python3
"""Opens a Word document in LibreOffice (through python3-uno), updates every
index in it there and prints the text of each index, one entry a line as
"entry, page, page" and letter headings alone. When no index came in with
the file, one is inserted at the end (with letter headings) and made from
the index marks that did.

Usage: lo_index.py DOCUMENT.docx

LibreOffice runs headless with a profile of its own in a temporary folder and
listens on a pipe; the script ends it when done. Exit code 2 means LibreOffice
or its Python bridge is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

try:
    import uno
    from com.sun.star.beans import PropertyValue
    from com.sun.star.connection import NoConnectException
except ImportError:
    print("python3-uno is not installed", file=sys.stderr)
    sys.exit(2)


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def connect(pipe, office):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(300):
        try:
            return resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
        except NoConnectException:
            if office.poll() is not None:
                break
            time.sleep(0.1)
    raise RuntimeError("LibreOffice did not start")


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
    soffice = shutil.which("soffice")
    if not soffice:
        print("LibreOffice is not installed", file=sys.stderr)
        return 2
    path = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="lo-index-") as profile:
        pipe = f"lo_index_{os.getpid()}"
        office = subprocess.Popen(
            [soffice, "--headless", "--invisible", "--norestore", "--nologo",
             f"-env:UserInstallation=file://{profile}", f"--accept=pipe,name={pipe};urp;"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            context = connect(pipe, office)
            desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
            document = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0,
                                                    (prop("Hidden", True),))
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
            try:
                desktop.terminate()
            except Exception:  # the bridge goes away with the office
                pass
        finally:
            try:
                office.wait(timeout=30)
            except subprocess.TimeoutExpired:
                office.kill()
                office.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
