#!/usr/bin/env python3
"""Peak memory of reading large document files of cheap, repeated content.

Writes document files of growing size made of records that cost the text a
few bytes each (empty table cells, empty runs, nested tables, objects,
comments, list levels), runs `brivel-cli text` on each under
/usr/bin/time -v, and prints the file size, the reader's bound for that
size (16 MiB + 32 bytes per byte) and the peak resident size.

    bench/document_file_memory.py build/apps/brivel-cli/brivel-cli [kind ...]

The files are written to a temporary folder and removed afterwards.
"""
import os
import re
import subprocess
import sys
import tempfile

FLOOR = 16 << 20
PER_BYTE = 32


def cells(n):
    # Rows of 50 empty cells in one table, the shortest form of a cell.
    per_row = 50
    rows = []
    for r in range(0, n, per_row):
        k = min(per_row, n - r)
        rows.append('{"cells":[' + ','.join(['{"blocks":[]}'] * k) + ']}')
    return '{"body":[{"kind":"table","grid":[],"rows":[' + ','.join(rows) + ']}]}'


def runs(n):
    return '{"body":[{"kind":"para","text":"","runs":[' + ','.join(['[0]'] * n) + ']}]}'


def written_runs(n):
    # The writer's own form of an empty run.
    return '{"body":[{"kind":"para","text":"","runs":[' + ','.join(['{"len":0}'] * n) + ']}]}'


def tables(n):
    # Many one-cell tables, each cell empty.
    t = '{"kind":"table","grid":[],"rows":[{"cells":[{"blocks":[]}]}]}'
    return '{"body":[' + ','.join([t] * n) + ']}'


def paras(n):
    return '{"body":[' + ','.join(['{"kind":"para","text":"","runs":[]}'] * n) + ']}'


KINDS = {
    "cells": (cells, [30000, 100000, 300000]),
    "runs": (runs, [200000, 1000000, 2000000]),
    "written-runs": (written_runs, [200000, 1000000, 2000000]),
    "tables": (tables, [20000, 60000, 150000]),
    "paras": (paras, [50000, 200000, 500000]),
}


def peak_kib(cli, path):
    p = subprocess.run(["/usr/bin/time", "-v", cli, "text", path], stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", p.stderr)
    status = p.stderr.splitlines()[0] if p.returncode else "ok"
    return int(m.group(1)) if m else -1, status


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    cli = sys.argv[1]
    kinds = sys.argv[2:] or list(KINDS)
    with tempfile.TemporaryDirectory() as tmp:
        print(f"{'kind':12} {'count':>9} {'file MB':>8} {'bound MB':>9} {'peak MB':>8}  result")
        for kind in kinds:
            make, counts = KINDS[kind]
            for n in counts:
                path = os.path.join(tmp, f"{kind}-{n}.json")
                with open(path, "w") as f:
                    f.write(make(n))
                size = os.path.getsize(path)
                kib, status = peak_kib(cli, path)
                bound = FLOOR + PER_BYTE * size
                print(f"{kind:12} {n:9} {size / 1e6:8.1f} {bound / 1e6:9.1f} {kib * 1024 / 1e6:8.1f}  {status[:90]}")
                os.remove(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
