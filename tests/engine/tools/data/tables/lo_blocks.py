#!/usr/bin/env python3
"""The blocks LibreOffice reads from Word files with every tracked change
accepted and with every one rejected, in the form of pandoc_blocks.py (a
paragraph is its text, empty ones left out; a table its rows of cells of
blocks). One headless LibreOffice, driven through UNO (Debian's
python3-uno), with its own profile in a temporary folder.
Usage: /usr/bin/python3 lo_blocks.py [--keep-empty] FILE.docx...  (prints
one JSON object per file: {"accept": blocks, "reject": blocks}; with
--keep-empty, empty paragraphs are kept as "")"""
import json
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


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
    import uno
    from com.sun.star.beans import PropertyValue

    hidden = PropertyValue()
    hidden.Name, hidden.Value = 'Hidden', True
    profile = tempfile.mkdtemp(prefix='brivel-lo-')
    port = free_port()
    office = subprocess.Popen(['soffice', '--headless', '--invisible', '-env:UserInstallation=file://' + profile,
                               '--accept=socket,host=127.0.0.1,port=%d;urp;' % port],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    results = {}
    desktop = None
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext('com.sun.star.bridge.UnoUrlResolver', local)
        for _ in range(120):
            try:
                ctx = resolver.resolve('uno:socket,host=127.0.0.1,port=%d;urp;StarOffice.ComponentContext' % port)
                break
            except Exception:
                time.sleep(0.5)
        else:
            raise RuntimeError('LibreOffice did not answer')
        desktop = ctx.ServiceManager.createInstanceWithContext('com.sun.star.frame.Desktop', ctx)
        dispatch = ctx.ServiceManager.createInstanceWithContext('com.sun.star.frame.DispatchHelper', ctx)
        for path in paths:
            results[path] = {}
            for mode, command in (('accept', '.uno:AcceptAllTrackedChanges'), ('reject', '.uno:RejectAllTrackedChanges')):
                doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), '_blank', 0, (hidden,))
                dispatch.executeDispatch(doc.getCurrentController().getFrame(), command, '', 0, ())
                results[path][mode] = blocks(doc.Text)
                doc.close(True)
    finally:
        try:
            if desktop is not None:
                desktop.terminate()
        except Exception:
            pass
        try:
            office.wait(timeout=30)
        except subprocess.TimeoutExpired:
            office.kill()
        shutil.rmtree(profile, ignore_errors=True)
    return results


if __name__ == '__main__':
    args = sys.argv[1:]
    if args and args[0] == '--keep-empty':
        KEEP_EMPTY = True
        args = args[1:]
    for path, reading in read_all(args).items():
        print(path, json.dumps(reading))
