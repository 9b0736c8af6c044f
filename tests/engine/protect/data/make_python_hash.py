#!/usr/bin/env python3
"""Writes python_hash.txt: a document-protection hash made with Python's
hashlib, independently of our code, for the test that stops protection
with it. Lines: password, w:saltValue, w:spinCount, w:hashValue.

SHA-512 over the salt and the UTF-16LE password, then spin-count rounds
over the previous hash and the little-endian 32-bit round number."""
import base64
import hashlib
import pathlib

PASSWORD = "Brivel-108"
SALT = bytes(range(16))
SPINS = 100000

h = hashlib.sha512(SALT + PASSWORD.encode("utf-16-le")).digest()
for i in range(SPINS):
    h = hashlib.sha512(h + i.to_bytes(4, "little")).digest()
out = pathlib.Path(__file__).with_name("python_hash.txt")
out.write_text("\n".join([PASSWORD, base64.b64encode(SALT).decode(), str(SPINS), base64.b64encode(h).decode()]) + "\n")
