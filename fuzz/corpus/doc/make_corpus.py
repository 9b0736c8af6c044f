#!/usr/bin/python3
"""Regenerates the seeds of fuzz_doc: the LibreOffice-made Word 97-2003
fixtures of tests/docbin/data/lo, and hostile copies of one of them patched
with python3-olefile (streams rewritten in place, same sizes) or, for the
compound file's own tables, byte by byte.

Run from the repository: /usr/bin/python3 fuzz/corpus/doc/make_corpus.py"""
import os
import shutil
import struct

import olefile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "../../../tests/docbin/data/lo/formatted.doc")


def u16(b, at):
    return struct.unpack_from("<H", b, at)[0]


def u32(b, at):
    return struct.unpack_from("<I", b, at)[0]


def patched(name, change):
    """A copy of the source whose WordDocument and table streams `change` rewrites."""
    path = os.path.join(HERE, name)
    shutil.copy(SOURCE, path)
    ole = olefile.OleFileIO(path, write_mode=True)
    word = bytearray(ole.openstream("WordDocument").read())
    table_name = "1Table" if word[11] & 0x02 else "0Table"
    table = bytearray(ole.openstream(table_name).read())
    change(word, table)
    ole.write_stream("WordDocument", bytes(word))
    ole.write_stream(table_name, bytes(table))
    ole.close()


def pair(word, i):
    return u32(word, 154 + 8 * i), u32(word, 158 + 8 * i)


def set_pair(word, i, fc, lcb):
    struct.pack_into("<II", word, 154 + 8 * i, fc, lcb)


def clx_past_table(word, table):
    fc, _ = pair(word, 33)
    set_pair(word, 33, fc, len(table) - fc + 1)


def huge_plcpcd(word, table):
    fc, _ = pair(word, 33)
    at = fc
    while table[at] == 1:
        at += 3 + u16(table, at + 1)
    struct.pack_into("<I", table, at + 1, 12_000_016)


def fkp_pages_past(word, table):
    for i in (12, 13):
        fc, lcb = pair(word, i)
        n = (lcb - 4) // 8
        for k in range(n):
            struct.pack_into("<I", table, fc + 4 * (n + 1) + 4 * k, 0x3FFFFF - k)


def crun_255(word, table):
    fc, lcb = pair(word, 12)
    n = (lcb - 4) // 8
    for k in range(n):
        page = u32(table, fc + 4 * (n + 1) + 4 * k) & 0x3FFFFF
        word[page * 512 + 511] = 255
    fc, lcb = pair(word, 13)
    n = (lcb - 4) // 8
    for k in range(n):
        page = u32(table, fc + 4 * (n + 1) + 4 * k) & 0x3FFFFF
        word[page * 512 + 511] = 255


def cstd_65535(word, table):
    fc, _ = pair(word, 1)
    struct.pack_into("<H", table, fc + 2, 65535)


def spra6_past_end(word, table):
    # The first paragraph style's paragraph modifiers end in a spra-6
    # opcode whose size byte claims more than is left.
    fc, lcb = pair(word, 1)
    header = u16(table, fc)
    at = fc + 2 + header
    cb = u16(table, at)
    std = at + 2
    base = 18 if u16(table, fc + 4) == 18 else 10
    cch = u16(table, std + base)
    block = std + base + 2 + 2 * cch + 2
    length = u16(table, block)
    if length >= 5:
        end = block + 2 + length
        struct.pack_into("<HB", table, end - 3, 0xC615, 0xFF)


def fat_loop(path):
    data = bytearray(open(path, "rb").read())
    ole = olefile.OleFileIO(path)
    start = ole.root.kids_dict["worddocument"].isectStart
    sector_size = ole.sectorsize
    fat_sector = u32(data, 76)
    struct.pack_into("<I", data, sector_size * (fat_sector + 1) + 4 * (start + 1), start)
    ole.close()
    open(path, "wb").write(bytes(data))


def chain_longer_than_size(path):
    # The directory entry of WordDocument claims fewer bytes than its chain holds.
    data = bytearray(open(path, "rb").read())
    ole = olefile.OleFileIO(path)
    sid = ole.root.kids_dict["worddocument"].sid
    sector_size = ole.sectorsize
    dir_start = u32(data, 48)
    ole.close()
    at = sector_size * (dir_start + 1) + 128 * sid + 120
    struct.pack_into("<I", data, at, 4096 + 1)
    open(path, "wb").write(bytes(data))


def main():
    for name in ("handbook.doc", "formatted.doc"):
        shutil.copy(os.path.join(HERE, "../../../tests/docbin/data/lo", name), os.path.join(HERE, "lo-" + name))
    patched("clx-past-table.doc", clx_past_table)
    patched("plcpcd-12000016.doc", huge_plcpcd)
    patched("fkp-pages-past-stream.doc", fkp_pages_past)
    patched("fkp-crun-255.doc", crun_255)
    patched("stsh-cstd-65535.doc", cstd_65535)
    patched("grpprl-spra6-past-end.doc", spra6_past_end)
    for name, change in (("fat-loop.doc", fat_loop), ("chain-longer-than-size.doc", chain_longer_than_size)):
        path = os.path.join(HERE, name)
        shutil.copy(SOURCE, path)
        change(path)


if __name__ == "__main__":
    main()
