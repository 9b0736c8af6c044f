#!/usr/bin/env python3
"""Writes the small hand-made packages with VML content: a VML picture, a
VML text box and an OLE object (w:object with its VML preview, the binary
part and the preview picture). Run from this folder."""
import struct
import zipfile
import zlib

W = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
     'xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" '
     'xmlns:w10="urn:schemas-microsoft-com:office:word"')
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'


def png(width, height, rgb):
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)
    raw = b''.join(b'\x00' + bytes(rgb) * width for _ in range(height))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


def package(path, body, rels, extra_parts, defaults, overrides):
    types = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>',
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">',
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
             '<Default Extension="xml" ContentType="application/xml"/>']
    types += ['<Default Extension="%s" ContentType="%s"/>' % d for d in defaults]
    types.append('<Override PartName="/word/document.xml" ContentType='
                 '"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>')
    types += ['<Override PartName="%s" ContentType="%s"/>' % o for o in overrides]
    types.append('</Types>')
    doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document %s><w:body>%s'
           '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/></w:sectPr></w:body></w:document>' % (W, body))
    doc_rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>'
                % ''.join('<Relationship Id="%s" Type="%s/%s" Target="%s"/>' % r for r in rels))
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', ''.join(types))
        z.writestr('_rels/.rels', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="%s/officeDocument" Target="word/document.xml"/>'
                   '</Relationships>' % REL)
        z.writestr('word/document.xml', doc)
        z.writestr('word/_rels/document.xml.rels', doc_rels)
        for name, data in extra_parts:
            z.writestr(name, data)


PNG = png(4, 3, (200, 40, 40))
PREVIEW = png(6, 4, (40, 40, 200))

package('vml-picture.docx',
        '<w:p><w:r><w:t>Logo: </w:t></w:r><w:r><w:pict>'
        '<v:shapetype id="_x0000_t75" coordsize="21600,21600" o:spt="75" filled="f" stroked="f"/>'
        '<v:shape id="_x0000_i1025" type="#_x0000_t75" alt="Red logo" style="width:120pt;height:90pt">'
        '<v:imagedata r:id="rId5" o:title="logo"/></v:shape></w:pict></w:r></w:p>',
        [('rId5', REL, 'image', 'media/logo.png')],
        [('word/media/logo.png', PNG)], [('png', 'image/png')], [])

package('vml-textbox.docx',
        '<w:p><w:r><w:pict>'
        '<v:shape id="box1" style="position:absolute;margin-left:20pt;margin-top:10pt;width:150pt;height:60pt;'
        'z-index:1" fillcolor="#ffffcc" strokecolor="red" strokeweight="2pt"><v:textbox>'
        '<w:txbxContent><w:p><w:r><w:t>Inside the box</w:t></w:r></w:p></w:txbxContent></v:textbox>'
        '<w10:wrap type="square"/></v:shape></w:pict></w:r></w:p>'
        '<w:p><w:r><w:pict><v:line id="l1" from="0,0" to="100pt,20pt" strokecolor="#0000ff"/></w:pict></w:r>'
        '<w:r><w:pict><v:oval id="o1" style="width:40pt;height:30pt" fillcolor="green" stroked="f"/></w:pict></w:r></w:p>',
        [], [], [], [])

OLE = b'\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1' + bytes(range(256)) * 4
package('ole-object.docx',
        '<w:p><w:r><w:t>Sheet: </w:t></w:r><w:r><w:object w:dxaOrig="2880" w:dyaOrig="1440">'
        '<v:shape id="_x0000_i1026" type="#_x0000_t75" style="width:144pt;height:72pt" o:ole="">'
        '<v:imagedata r:id="rId7" o:title=""/></v:shape>'
        '<o:OLEObject Type="Embed" ProgID="Excel.Sheet.8" ShapeID="_x0000_i1026" DrawAspect="Content" '
        'ObjectID="_1234567890" r:id="rId8"/></w:object></w:r></w:p>',
        [('rId7', REL, 'image', 'media/image1.png'), ('rId8', REL, 'oleObject', 'embeddings/oleObject1.bin')],
        [('word/media/image1.png', PREVIEW), ('word/embeddings/oleObject1.bin', OLE)],
        [('png', 'image/png'), ('bin', 'application/vnd.openxmlformats-officedocument.oleObject')], [])
