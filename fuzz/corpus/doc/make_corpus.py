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
# LibreOffice's DOC with lists, a table, notes, fields and bookmarks.
STRUCTURE = os.path.join(HERE, "../../../tests/docbin/data/lo/structure.doc")
# LibreOffice's DOC of two sections with headers, footers and a picture.
SECTIONS = os.path.join(HERE, "../../../tests/docbin/data/lo/sections.doc")
# LibreOffice's DOC of a text box, a rectangle and a floating picture.
OBJECTS = os.path.join(HERE, "../../../tests/docbin/data/lo/objects.doc")


def u16(b, at):
    return struct.unpack_from("<H", b, at)[0]


def u32(b, at):
    return struct.unpack_from("<I", b, at)[0]


def patched(name, change, source=SOURCE):
    """A copy of the source whose WordDocument and table streams `change` rewrites."""
    path = os.path.join(HERE, name)
    shutil.copy(source, path)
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


def papx_pages(word, table):
    """The offsets of the paragraph pages in the WordDocument stream."""
    fc, lcb = pair(word, 13)
    n = (lcb - 4) // 8
    return [(u32(table, fc + 4 * (n + 1) + 4 * k) & 0x3FFFFF) * 512 for k in range(n)]


def every_papx(grpprl):
    def change(word, table):
        for page in papx_pages(word, table):
            one_papx_at(word, page, grpprl)
    return change


def one_papx_at(word, page, grpprl):
    """Makes the page one run over its whole range, with one PAPX holding `grpprl`."""
    crun = word[page + 511]
    first, last = u32(word, page), u32(word, page + 4 * crun)
    body = b"\x00\x00" + bytes(grpprl)
    if len(body) % 2:
        body += b"\x00"
    top = (510 - len(body) - 2) & ~1
    if top < 4 * 2 + 13 or len(body) // 2 > 255:
        raise ValueError("the PAPX does not fit the page")
    word[page:page + 511] = bytes(511)
    struct.pack_into("<II", word, page, first, last)
    word[page + 8] = top // 2
    word[page + top] = 0
    word[page + top + 1] = len(body) // 2
    word[page + top + 2:page + top + 2 + len(body)] = body
    word[page + 511] = 1


IN_ROW_END = bytes([0x16, 0x24, 1, 0x17, 0x24, 1])


def def_table_200():
    # A row definition claiming 200 cells, with 40 boundaries.
    operand = bytes([200]) + b"".join(struct.pack("<h", 100 * k) for k in range(40))
    return IN_ROW_END + struct.pack("<HH", 0xD608, len(operand) + 1) + operand


def many_merges():
    # As many merges as one paragraph's modifiers hold (the page caps them).
    return IN_ROW_END + b"".join(struct.pack("<HBB", 0x5624, k % 5, k % 5 + 3) for k in range(119))


def itap_2_single(word, table):
    # One paragraph in a nested table: the first paragraph page's first run
    # gets the modifiers, the others none.
    page = papx_pages(word, table)[0]
    crun = word[page + 511]
    grpprl = bytes([0x16, 0x24, 1]) + struct.pack("<HI", 0x6649, 2)
    body = b"\x00\x00" + grpprl + b"\x00"
    top = (510 - len(body) - 2) & ~1
    word[page + top] = 0
    word[page + top + 1] = len(body) // 2
    word[page + top + 2:page + top + 2 + len(body)] = body
    word[page + 4 * (crun + 1)] = top // 2


def clst_65535(word, table):
    struct.pack_into("<H", table, pair(word, 73)[0], 65535)


def lfomac_huge(word, table):
    struct.pack_into("<I", table, pair(word, 74)[0], 1_000_000_000)


def lvl_past_stream(word, table):
    # The first level's number text claims 65535 units.
    fc = pair(word, 73)[0]
    count = u16(table, fc)
    lvl = fc + 2 + 28 * count
    at = lvl + 28 + table[lvl + 25] + table[lvl + 24]
    struct.pack_into("<H", table, at, 65535)


def plc_10001(word, table):
    # Note references, bookmark starts and ends claiming 10,001 entries.
    for i, size in ((2, 2), (22, 4), (23, 0)):
        fc, _ = pair(word, i)
        set_pair(word, i, fc, 4 + (4 + size) * 10001 + size)


def bookmark_name_past(word, table):
    fc, lcb = pair(word, 21)
    struct.pack_into("<H", table, fc + 6, 0x7FFF)


def sed_1025(word, table):
    # A section table claiming 1,025 sections (more than the table holds).
    fc, _ = pair(word, 6)
    set_pair(word, 6, fc, 4 + 16 * 1025)


def hdd_backwards(word, table):
    # Header story positions going down from the end of the header text.
    fc, lcb = pair(word, 11)
    for k in range(lcb // 4):
        struct.pack_into("<I", table, fc + 4 * k, max(0, 60 - 3 * k))


def patched_data(name, change, source):
    """A copy of the source whose Data stream `change` rewrites."""
    path = os.path.join(HERE, name)
    shutil.copy(source, path)
    ole = olefile.OleFileIO(path, write_mode=True)
    data = bytearray(ole.openstream("Data").read())
    change(data)
    ole.write_stream("Data", bytes(data))
    ole.close()


def records(table, at, end):
    """(offset, type, length) of the Office Art records in [at, end), containers entered."""
    out = []
    while at + 8 <= end:
        ver, kind, length = struct.unpack_from("<HHI", table, at)
        out.append((at, kind, length))
        if ver & 0xF == 0xF:
            out.extend(records(table, at + 8, min(end, at + 8 + length)))
        at += 8 + length
    return out


def fbse_delay_past(word, table):
    # Every blip-store entry's blip said to lie past the WordDocument stream.
    fc, lcb = pair(word, 50)
    for at, kind, length in records(table, fc, fc + lcb):
        if kind == 0xF007:
            struct.pack_into("<I", table, at + 8 + 28, len(word) + 1000)
            table[at + 8 + 33] = 0


def officeart_len_huge(word, table):
    # The drawing group claiming 0xFFFFFFFF bytes.
    fc, _ = pair(word, 50)
    struct.pack_into("<I", table, fc + 4, 0xFFFFFFFF)


def picf_lcb_max(data):
    # The inline picture's PICF claiming 2^32 - 1 bytes.
    struct.pack_into("<I", data, 0, 0xFFFFFFFF)


def main():
    for name in ("handbook.doc", "formatted.doc"):
        shutil.copy(os.path.join(HERE, "../../../tests/docbin/data/lo", name), os.path.join(HERE, "lo-" + name))
    patched("clx-past-table.doc", clx_past_table)
    patched("plcpcd-12000016.doc", huge_plcpcd)
    patched("fkp-pages-past-stream.doc", fkp_pages_past)
    patched("fkp-crun-255.doc", crun_255)
    patched("stsh-cstd-65535.doc", cstd_65535)
    patched("grpprl-spra6-past-end.doc", spra6_past_end)
    shutil.copy(STRUCTURE, os.path.join(HERE, "lo-structure.doc"))
    shutil.copy(os.path.join(os.path.dirname(STRUCTURE), "mended.doc"), os.path.join(HERE, "lo-mended.doc"))
    patched("tdeftable-itcmac-200.doc", every_papx(def_table_200()), STRUCTURE)
    patched("tmerge-119-per-row.doc", every_papx(many_merges()), STRUCTURE)
    patched("itap-2-single-paragraph.doc", itap_2_single, STRUCTURE)
    patched("clst-65535.doc", clst_65535, STRUCTURE)
    patched("lfomac-1e9.doc", lfomac_huge, STRUCTURE)
    patched("lvl-past-stream.doc", lvl_past_stream, STRUCTURE)
    patched("plc-10001-entries.doc", plc_10001, STRUCTURE)
    patched("bookmark-name-past-table.doc", bookmark_name_past, STRUCTURE)
    shutil.copy(SECTIONS, os.path.join(HERE, "lo-sections.doc"))
    patched("plcfsed-1025-sections.doc", sed_1025, SECTIONS)
    patched("plcfhdd-backwards.doc", hdd_backwards, SECTIONS)
    shutil.copy(OBJECTS, os.path.join(HERE, "lo-objects.doc"))
    patched("fbse-fodelay-past-stream.doc", fbse_delay_past, OBJECTS)
    patched("officeart-reclen-ffffffff.doc", officeart_len_huge, OBJECTS)
    patched_data("picf-lcb-4294967295.doc", picf_lcb_max, SECTIONS)
    for name, change in (("fat-loop.doc", fat_loop), ("chain-longer-than-size.doc", chain_longer_than_size)):
        path = os.path.join(HERE, name)
        shutil.copy(SOURCE, path)
        change(path)


if __name__ == "__main__":
    main()
