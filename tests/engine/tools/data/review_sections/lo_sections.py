#!/usr/bin/env python3
"""What LibreOffice reads of the sections of Word files: its page count and
every paragraph as [its text, the left margin of its page, the left
margin of the text section it stands in or null], a table as "table";
for each file as it is ("plain"), with LibreOffice's own Accept All
("accept") and its own Reject All ("reject"). One headless LibreOffice
driven through UNO (tests/support/office.py).
Usage: /usr/bin/python3 lo_sections.py FILE.docx...  (one line per file:
the path, a space, {"plain", "accept", "reject"} as JSON, each
{"pages", "blocks"}; exit status 3 when LibreOffice itself failed)"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', '..', 'support'))
import office  # noqa: E402


def blocks(doc):
    out = []
    page_styles = doc.StyleFamilies.getByName('PageStyles')
    items = doc.Text.createEnumeration()
    while items.hasMoreElements():
        item = items.nextElement()
        if item.supportsService('com.sun.star.text.TextTable'):
            out.append('table')
            continue
        page = page_styles.getByName(item.PageStyleName) if item.PageStyleName else None
        section = item.TextSection
        out.append([item.getString(), page.LeftMargin if page else None,
                    section.SectionLeftMargin if section else None])
    return out


def read_all(paths):
    import uno  # noqa: F401  (office.py needs it)

    results = {}
    with office.Office() as lo:
        dispatch = lo.context.ServiceManager.createInstanceWithContext('com.sun.star.frame.DispatchHelper', lo.context)
        for path in paths:
            results[path] = {}
            for mode, command in (('plain', None), ('accept', '.uno:AcceptAllTrackedChanges'),
                                  ('reject', '.uno:RejectAllTrackedChanges')):
                doc = lo.load(path)
                if command:
                    dispatch.executeDispatch(doc.getCurrentController().getFrame(), command, '', 0, ())
                results[path][mode] = {'pages': doc.getCurrentController().PageCount, 'blocks': blocks(doc)}
                doc.close(True)
    return results


if __name__ == '__main__':
    try:
        readings = read_all(sys.argv[1:])
    except office.OfficeFailed as failed:
        print(failed, file=sys.stderr)
        sys.exit(office.PEER_FAILED)
    for path, reading in readings.items():
        print(path, json.dumps(reading))
