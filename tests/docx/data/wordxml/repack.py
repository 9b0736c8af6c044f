#!/usr/bin/env python3
"""Repacks a Flat OPC file into a ZIP package, the way a peer that reads
only ZIP packages needs it: each pkg:part becomes an entry (XML data
serialised as it stands, binary data decoded) and [Content_Types].xml is
made from the parts' content types.

Usage: repack.py IN.xml OUT.docx
"""
import base64
import sys
import zipfile
from xml.dom import minidom

PKG = "http://schemas.microsoft.com/office/2006/xmlPackage"


def main(src, dst):
    dom = minidom.parse(src)
    parts = []
    for part in dom.documentElement.getElementsByTagNameNS(PKG, "part"):
        name = part.getAttributeNS(PKG, "name").lstrip("/")
        ctype = part.getAttributeNS(PKG, "contentType")
        data = None
        for child in part.childNodes:
            if child.nodeType != child.ELEMENT_NODE:
                continue
            if child.localName == "xmlData":
                root = [n for n in child.childNodes if n.nodeType == n.ELEMENT_NODE][0]
                data = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n' + root.toxml()).encode()
            elif child.localName == "binaryData":
                data = base64.b64decode("".join(n.data for n in child.childNodes if n.nodeType == n.TEXT_NODE))
            break
        if data is not None:
            parts.append((name, ctype, data))
    types = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">']
    for name, ctype, _ in parts:
        types.append('<Override PartName="/%s" ContentType="%s"/>' % (name, ctype))
    types.append("</Types>")
    with zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", "".join(types))
        for name, _, data in parts:
            z.writestr(name, data)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
