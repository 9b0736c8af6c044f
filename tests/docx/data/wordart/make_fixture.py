#!/usr/bin/env python3
"""Writes wordart.docx: one paragraph whose runs carry WordArt text effects
(glow, shadow, reflection, outline, gradient fill) in w14 markup, with
scheme colours and lumMod, and no theme part, so scheme colours fall back on
the default palette. Run from this folder; the values the readers must give
are in expected.json."""
import zipfile

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
W14 = "http://schemas.microsoft.com/office/word/2010/wordml"
MC = "http://schemas.openxmlformats.org/markup-compatibility/2006"

run_props = (
    '<w14:glow w14:rad="63500"><w14:schemeClr w14:val="accent2"><w14:alpha w14:val="40000"/></w14:schemeClr></w14:glow>'
    '<w14:shadow w14:blurRad="50800" w14:dist="38100" w14:dir="2700000" w14:sx="100000" w14:sy="100000" w14:kx="0" w14:ky="0" w14:algn="tl">'
    '<w14:srgbClr w14:val="000000"><w14:alpha w14:val="60000"/></w14:srgbClr></w14:shadow>'
    '<w14:reflection w14:blurRad="6350" w14:stA="55000" w14:stPos="0" w14:endA="300" w14:endPos="45500" w14:dist="0" w14:dir="5400000" w14:sy="-100000" w14:kx="0" w14:ky="0" w14:algn="bl"/>'
    '<w14:textOutline w14:w="9525" w14:cap="flat" w14:cmpd="sng" w14:algn="ctr"><w14:solidFill>'
    '<w14:schemeClr w14:val="accent1"><w14:lumMod w14:val="75000"/></w14:schemeClr></w14:solidFill>'
    '<w14:prstDash w14:val="solid"/><w14:round/></w14:textOutline>'
    '<w14:textFill><w14:gradFill><w14:gsLst>'
    '<w14:gs w14:pos="0"><w14:srgbClr w14:val="FF0000"><w14:lumMod w14:val="75000"/><w14:lumOff w14:val="25000"/></w14:srgbClr></w14:gs>'
    '<w14:gs w14:pos="100000"><w14:schemeClr w14:val="accent5"/></w14:gs>'
    '</w14:gsLst><w14:lin w14:ang="5400000" w14:scaled="0"/></w14:gradFill></w14:textFill>'
)

document = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    f'<w:document xmlns:w="{W}" xmlns:w14="{W14}" xmlns:mc="{MC}" mc:Ignorable="w14"><w:body>'
    '<w:p><w:r><w:rPr><w:sz w:val="72"/>' + run_props + '</w:rPr><w:t>WordArt</w:t></w:r>'
    '<w:r><w:t xml:space="preserve"> plain</w:t></w:r></w:p>'
    '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/></w:sectPr></w:body></w:document>'
)

content_types = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
    '</Types>'
)
rels = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
    '</Relationships>'
)

with zipfile.ZipFile("wordart.docx", "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in (("[Content_Types].xml", content_types), ("_rels/.rels", rels), ("word/document.xml", document)):
        info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, text)
