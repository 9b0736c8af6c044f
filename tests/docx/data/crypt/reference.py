#!/usr/bin/python3
"""Reference values for the encryption tests, computed independently from the
algorithm descriptions with Python's hashlib, hmac and base64 (and the
`cryptography` package's AES for the fixed-draw descriptor).

Run it with Debian's /usr/bin/python3 and paste its output into
tests/docx/crypt_reference_test.cpp when an algorithm's description changes.
"""
import base64
import hashlib
import hmac
import struct

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

SALT = bytes(range(16))


def utf16(password):
    return password.encode("utf-16-le")


def iterate(name, salt, password, spins):
    h = hashlib.new(name, salt + utf16(password)).digest()
    for i in range(min(spins, 10_000_000)):
        h = hashlib.new(name, struct.pack("<I", i) + h).digest()
    return h


def iterate_appended(name, salt, password, spins):
    h = hashlib.new(name, salt + utf16(password)).digest()
    for i in range(spins):
        h = hashlib.new(name, h + struct.pack("<I", i)).digest()
    return h


INITIAL_CODE = [0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
                0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3]
XOR_MATRIX = [
    0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7, 0x9DCF, 0x2BBF,
    0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4, 0x1BA8, 0x3750, 0x6EA0, 0xDD40,
    0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45, 0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A,
    0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC, 0x5FD9, 0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0,
    0xB861, 0x60E3, 0xC1C6, 0x93AD, 0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10,
    0xAA51, 0x4483, 0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C,
    0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD, 0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373, 0x06E6, 0x0DCC,
    0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4]


def check_tables():
    # Each row of the matrix is a run of a 16-bit shift register with the
    # feedback 0x1021: a typing slip in a table shows here.
    for row in range(15):
        for k in range(6):
            v = XOR_MATRIX[7 * row + k]
            nxt = (v << 1) & 0xFFFF
            if v & 0x8000:
                nxt ^= 0x1021
            assert nxt == XOR_MATRIX[7 * row + k + 1], (row, k)


def legacy_key_hex(password):
    units = [u for u in struct.unpack("<%dH" % (len(utf16(password)) // 2), utf16(password))]
    if units and units[0] == 0xFEFF:
        units = units[1:]
    data = [(u & 0xFF) or (u >> 8) for u in units[:15]]
    n = len(data)
    if n == 0:
        key = 0
    else:
        xor_key = INITIAL_CODE[n - 1]
        for i, b in enumerate(data):
            for bit in range(7):
                if b & (1 << bit):
                    xor_key ^= XOR_MATRIX[7 * (15 - n + i) + bit]
        verifier = 0
        for b in list(reversed(data)) + [n]:
            verifier = (((verifier >> 14) & 1) | ((verifier << 1) & 0x7FFF)) ^ b
        verifier ^= 0xCE4B
        key = (xor_key << 16) | verifier
    return "".join("%02X" % b for b in struct.pack("<I", key))


def aes_cbc(key, iv, data):
    e = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    return e.update(data) + e.finalize()


def pad(b):
    return b + b"\0" * (-len(b) % 16)


def fit(b, n):
    return (b + b"\x36" * n)[:n]


BK_INPUT = bytes.fromhex("FEA7D2763B4B9E79")
BK_VALUE = bytes.fromhex("D7AA0F6D3061344E")
BK_KEY = bytes.fromhex("146E0BE7ABACD0D6")
BK_HMAC_KEY = bytes.fromhex("5FB2AD010CB9E1F6")
BK_HMAC_VALUE = bytes.fromhex("A0677F02B22C8433")


def fixed_encryption(package, password, spins):
    """The descriptor and EncryptedPackage stream for draws that count up
    from 0 (draw 1 = 00..0F, draw 2 = 10..1F, ...)."""
    counter = iter(range(256))
    draw = lambda n: bytes(next(counter) for _ in range(n))
    kd_salt, key_salt, pkg_key, verifier, hmac_key = draw(16), draw(16), draw(32), draw(16), draw(64)
    sha = lambda b: hashlib.sha512(b).digest()
    stream = struct.pack("<Q", len(package))
    for i in range(0, len(package), 4096):
        iv = sha(kd_salt + struct.pack("<I", i // 4096))[:16]
        stream += aes_cbc(pkg_key, iv, pad(package[i:i + 4096]))
    h = iterate("sha512", key_salt, password, spins)
    enc_input = aes_cbc(fit(sha(h + BK_INPUT), 32), key_salt, pad(verifier))
    enc_hash = aes_cbc(fit(sha(h + BK_VALUE), 32), key_salt, pad(sha(verifier)))
    enc_key = aes_cbc(fit(sha(h + BK_KEY), 32), key_salt, pad(pkg_key))
    enc_hmac_key = aes_cbc(pkg_key, sha(kd_salt + BK_HMAC_KEY)[:16], pad(hmac_key))
    mac = hmac.new(hmac_key, stream, hashlib.sha512).digest()
    enc_hmac_value = aes_cbc(pkg_key, sha(kd_salt + BK_HMAC_VALUE)[:16], pad(mac))
    b64 = lambda b: base64.b64encode(b).decode()
    attrs = ('saltSize="16" blockSize="16" keyBits="256" hashSize="64" cipherAlgorithm="AES" '
             'cipherChaining="ChainingModeCBC" hashAlgorithm="SHA512"')
    ns_p = "http://schemas.microsoft.com/office/2006/keyEncryptor/password"
    text = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<encryption xmlns="http://schemas.microsoft.com/office/2006/encryption" xmlns:p="%s">'
            '<keyData %s saltValue="%s"/>'
            '<dataIntegrity encryptedHmacKey="%s" encryptedHmacValue="%s"/>'
            '<keyEncryptors><keyEncryptor uri="%s"><p:encryptedKey spinCount="%d" %s saltValue="%s" '
            'encryptedVerifierHashInput="%s" encryptedVerifierHashValue="%s" encryptedKeyValue="%s"/>'
            '</keyEncryptor></keyEncryptors></encryption>') % (
        ns_p, attrs, b64(kd_salt), b64(enc_hmac_key), b64(enc_hmac_value), ns_p, spins, attrs, b64(key_salt),
        b64(enc_input), b64(enc_hash), b64(enc_key))
    return text, stream


def main():
    check_tables()
    print("// iterate (hash, spins, password) over the salt 00..0F")
    for name, spins, pw in [("sha512", 0, "password"), ("sha512", 1, "password"), ("sha512", 100000, "password"),
                            ("sha1", 10, "Ünïcödé 🙂"), ("sha256", 2, "")]:
        print('{"%s", %d, "%s", "%s"},' % (name, spins, pw, iterate(name, SALT, pw, spins).hex()))
    print("// iterate_appended")
    for name, spins, pw in [("sha512", 0, "password"), ("sha512", 1, "password"), ("sha512", 100000, "Passw0rd"),
                            ("sha384", 3, "Ünïcödé 🙂"), ("sha1", 0, "")]:
        print('{"%s", %d, "%s", "%s"},' % (name, spins, pw, iterate_appended(name, SALT, pw, spins).hex()))
    print("// legacy_key_hex")
    for pw in ["", "a", "password", "Ünïcödé", "123456789012345", "1234567890123456", "\ufeffabc", "🙂"]:
        print('{"%s", "%s"},' % (pw.encode("unicode_escape").decode(), legacy_key_hex(pw)))
    print("// legacy protection: SHA-1, salt 00..0F, 100000 spins, over the legacy key of \"secret\"")
    print('"%s"' % base64.b64encode(iterate_appended("sha1", SALT, legacy_key_hex("secret"), 100000)).decode())
    package = bytes((k * 31 + 7) & 0xFF for k in range(5000))
    text, stream = fixed_encryption(package, "Brivel-2026", 1000)
    with open("fixed_descriptor.xml", "w", newline="") as f:
        f.write(text)
    print("// EncryptedPackage for the fixed draws: size, SHA-256")
    print(len(stream), hashlib.sha256(stream).hexdigest())


if __name__ == "__main__":
    main()
