#!/usr/bin/env python3
"""The blocks LibreOffice reads from Word files with every tracked change
accepted and with every one rejected, in the form of pandoc_blocks.py (a
paragraph is its text, empty ones left out; a table its rows of cells of
blocks). One headless LibreOffice, driven through UNO (Debian's
python3-uno), with its own profile in a temporary folder (started and ended
by tests/support/office.py).
Usage: /usr/bin/python3 lo_blocks.py [--keep-empty] FILE.docx...  (prints
one JSON object per file: {"accept": blocks, "reject": blocks}; with
--keep-empty, empty paragraphs are kept as ""; exit status 3 when
LibreOffice itself failed to start, said on stderr)"""
import json
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', '..', 'support'))
import office  # noqa: E402


KEEP_EMPTY = False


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
            t = item.getString()
            if t or KEEP_EMPTY:
                out.append(t)
    return out


def read_all(paths):
    import uno  # noqa: F401  (office.py needs it)

    results = {}
    with office.Office() as lo:
        dispatch = lo.context.ServiceManager.createInstanceWithContext('com.sun.star.frame.DispatchHelper', lo.context)
        for path in paths:
            results[path] = {}
            for mode, command in (('accept', '.uno:AcceptAllTrackedChanges'), ('reject', '.uno:RejectAllTrackedChanges')):
                doc = lo.load(path)
                dispatch.executeDispatch(doc.getCurrentController().getFrame(), command, '', 0, ())
                results[path][mode] = blocks(doc.Text)
                doc.close(True)
    return results


if __name__ == '__main__':
    args = sys.argv[1:]
    if args and args[0] == '--keep-empty':
        KEEP_EMPTY = True
        args = args[1:]
    try:
        readings = read_all(args)
    except office.OfficeFailed as failed:
        print(failed, file=sys.stderr)
        sys.exit(office.PEER_FAILED)
    for path, reading in readings.items():
        print(path, json.dumps(reading))
