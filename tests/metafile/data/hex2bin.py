#!/usr/bin/env python3
"""Turns the annotated byte tables (*.hex, see README.md) into binary files.

    hex2bin.py OUT_DIR          writes OUT_DIR/<name without .hex> for each table
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FORMATS = {"u8": "<B", "u16": "<H", "i16": "<h", "u32": "<I", "i32": "<i", "f32": "<f"}


def assemble(name):
    out = bytearray()
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        for line in f:
            for token in line.split("#", 1)[0].split():
                if token.startswith("@"):
                    out += assemble(token[1:])
                elif ":" in token:
                    kind, value = token.split(":", 1)
                    if kind == "zeros":
                        out += bytes(int(value, 0))
                    elif kind == "f32":
                        out += struct.pack("<f", float(value))
                    else:
                        out += struct.pack(FORMATS[kind], int(value, 0))
                else:
                    out.append(int(token, 16))
    return bytes(out)


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for name in sorted(os.listdir(HERE)):
        if name.endswith((".emf.hex", ".wmf.hex")):
            with open(os.path.join(out_dir, name[: -len(".hex")]), "wb") as f:
                f.write(assemble(name))


if __name__ == "__main__":
    main()
