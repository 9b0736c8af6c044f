#!/usr/bin/env python3
"""What LibreOffice reads from Word files: every paragraph as [its style,
its text] (empty ones kept), a table as its rows of cells of blocks; for
each file as it is ("plain"), with LibreOffice's own Accept All ("accept")
and its own Reject All ("reject") of the tracked changes. One headless
LibreOffice driven through UNO (Debian's python3-uno), its profile in a
temporary folder (tests/support/office.py).
Usage: /usr/bin/python3 lo_review.py FILE.docx...  (one line per file:
the path, a space, {"plain", "accept", "reject"} as JSON; exit status 3
when LibreOffice itself failed to start, said on stderr)"""
import json
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', '..', 'support'))
import office  # noqa: E402


def blocks(text):
    out = []
    items = text.createEnumeration()
    while items.hasMoreElements():
        item = items.nextElement()
        if item.supportsService('com.sun.star.text.TextTable'):
            rows = [[] for _ in range(item.Rows.Count)]
            for name in item.CellNames:
                m = re.match(r'([A-Z]+)(\d+)$', name)
                if m and int(m.group(2)) <= len(rows):
                    rows[int(m.group(2)) - 1].append(blocks(item.getCellByName(name).Text))
            out.append(rows)
        else:
            out.append([item.ParaStyleName, item.getString()])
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
                results[path][mode] = blocks(doc.Text)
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
