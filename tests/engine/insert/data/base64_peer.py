#!/usr/bin/env python3
"""Writes what coreutils makes of the Base64 cases of the insert tests.

base64_encode.txt: for every length n from 0 to 300, one line holding
`base64 -w0` of the n bytes that the tests make with the same generator
(below). base64_decode.txt: for each text the tests' decoder accepts, a
line `<text as a JSON string><TAB><bytes in hex>` with what coreutils
writes out for it: `base64 -d`, with -i where the text holds white space
and `basenc --base64url -d` for the URL-safe alphabet. coreutils may exit
non-zero for a text it reads all the same (missing padding); its bytes
are what count.

Run from this folder: python3 base64_peer.py
"""
import json
import subprocess


def generated(n):
    # 32-bit linear congruential steps from a seed per length; each byte is
    # the top byte of the state.
    state = (n * 2654435761 + 1) & 0xFFFFFFFF
    out = bytearray()
    for _ in range(n):
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        out.append(state >> 24)
    return bytes(out)


def coreutils(args, data):
    return subprocess.run(args, input=data, capture_output=True).stdout


DECODE = [
    "", "=", "Zg", "Zg==", "Zm8", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy",
    "Zm9v\r\nYmFy", " Zm 9v YmFy ", "\tZm9v\nYmFy\n", "-_8", "+/8", "Zg==Zg==", "Zh", "TWFu",
    "SGVsbG8sIHdvcmxkIQ==", "AAECAwQFBgcICQoLDA0ODw==",
]


def main():
    with open("base64_encode.txt", "w") as f:
        for n in range(301):
            f.write(coreutils(["base64", "-w0"], generated(n)).decode() + "\n")
    with open("base64_decode.txt", "w") as f:
        for text in DECODE:
            if any(c in text for c in "-_"):
                args = ["basenc", "--base64url", "-d"]
            elif any(c in text for c in " \t\r\n"):
                args = ["base64", "-d", "-i"]
            else:
                args = ["base64", "-d"]
            f.write(json.dumps(text) + "\t" + coreutils(args, text.encode()).hex() + "\n")


if __name__ == "__main__":
    main()
