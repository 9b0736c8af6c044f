#!/usr/bin/env python3
"""Prints the SipHash-1-3 values siphash_test.cpp compares with.

CPython (3.11 and later) hashes bytes with SipHash-1-3, and with
PYTHONHASHSEED=0 its keys are zero: the values come from a hash that shares
no code with ours. Run: PYTHONHASHSEED=0 python3 siphash_values.py
"""
import os
import sys

assert sys.hash_info.algorithm == "siphash13", sys.hash_info.algorithm
assert os.environ.get("PYTHONHASHSEED") == "0", "run with PYTHONHASHSEED=0"
INPUTS = [b"a", b"abc", b"1234567", b"12345678", b"123456789", bytes(range(15)), bytes(range(16)),
          bytes(range(63)), "Hello, world – 日本".encode()]
for data in INPUTS:
    print(data.hex(), format(hash(data) & 0xFFFFFFFFFFFFFFFF, "016x"))
