"""How LibreOffice shows each paragraph of a document, read through its own
API (python3-uno): the style's name, the first character's font, size,
weight, posture and colour, the alignment, the indents, the spacing and
the list label. Shared by remake_look_readings.py and the corpus measure.

    import look_readings
    with office.Office() as lo:
        rows = look_readings.read(lo, "/path/file.docx")

A row is a tuple of texts: the paragraph's text first, then FIELDS. Lengths
are LibreOffice's 1/100 mm rounded to the nearest 0.5 pt, so that the units
of the formats (twips, points, inches) do not tell readings apart.
Paragraphs of tables are read too, row by row, after a "|" mark."""

FIELDS = ("style", "font", "size", "weight", "posture", "colour", "align", "left", "right", "first", "before",
          "after", "label")

ALIGN = {0: "left", 1: "right", 2: "justify", 3: "center", 4: "justify"}
ALIGN_NAMES = {"LEFT": "left", "RIGHT": "right", "BLOCK": "justify", "CENTER": "center", "STRETCH": "justify"}


def _align(value):
    """ParaAdjust is a number in some bindings and an enum in others."""
    if hasattr(value, "value"):
        return ALIGN_NAMES.get(value.value, "left")
    return ALIGN.get(int(value), "left")


def _pt(hundredths_mm):
    points = hundredths_mm * 72.0 / 2540.0
    return "%g" % (round(points * 2) / 2)


def _first_text(paragraph):
    """The first portion of text that is not empty, else the paragraph."""
    portions = paragraph.createEnumeration()
    while portions.hasMoreElements():
        portion = portions.nextElement()
        if portion.TextPortionType == "Text" and portion.getString().strip():
            return portion
    return paragraph


def _row(paragraph, mark=""):
    text = paragraph.getString()
    chars = _first_text(paragraph)
    colour = chars.CharColor
    try:
        label = paragraph.ListLabelString or ""
    except Exception:
        label = ""
    return (mark + text,
            paragraph.ParaStyleName,
            chars.CharFontName,
            "%g" % round(chars.CharHeight, 1),
            "bold" if chars.CharWeight >= 150 else "regular",
            "upright" if getattr(chars.CharPosture, "value", "NONE") == "NONE" else "italic",
            "auto" if colour in (-1, 0xFFFFFFFF) else "%06X" % (colour & 0xFFFFFF),
            _align(paragraph.ParaAdjust),
            _pt(paragraph.ParaLeftMargin),
            _pt(paragraph.ParaRightMargin),
            _pt(paragraph.ParaFirstLineIndent),
            _pt(paragraph.ParaTopMargin),
            _pt(paragraph.ParaBottomMargin),
            label)


def _rows_of(text, out, mark=""):
    items = text.createEnumeration()
    while items.hasMoreElements():
        item = items.nextElement()
        if item.supportsService("com.sun.star.text.Paragraph"):
            if item.getString().strip():
                out.append(_row(item, mark))
        elif item.supportsService("com.sun.star.text.TextTable"):
            for name in item.getCellNames():
                _rows_of(item.getCellByName(name), out, mark + "|")


def read(lo, path):
    """The rows of the document's paragraphs with text, in reading order."""
    document = lo.load(path)
    if document is None:
        raise RuntimeError("LibreOffice could not open " + path)
    try:
        rows = []
        _rows_of(document.Text, rows)
        return rows
    finally:
        document.close(True)


def convert(lo, path, out, filter_name):
    """LibreOffice's own file of the document (filter "writer8" for ODT,
    "Rich Text Format" for RTF) at `out`."""
    import uno
    from com.sun.star.beans import PropertyValue
    document = lo.load(path)
    if document is None:
        raise RuntimeError("LibreOffice could not open " + path)
    try:
        p = PropertyValue()
        p.Name, p.Value = "FilterName", filter_name
        document.storeToURL(uno.systemPathToFileUrl(out), (p,))
    finally:
        document.close(True)
