#!/usr/bin/env bash
# Makes the ZIP fixtures of the DOCX tests with programs other than ours:
# Info-ZIP's zip (minimal.docx from the parts under minimal/, zip64.zip with
# ZIP64 records) and Python's zipfile (descriptor.zip, written to a pipe so
# that every entry carries a data descriptor). Run from this directory; the
# results are committed, so the tests don't need these programs.
set -euo pipefail
cd "$(dirname "$0")"
export TZ=UTC

# A 1x1 PNG for the package's media folder.
python3 - <<'PY'
import struct, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(b"\x00\xff\x00\x00")) + chunk(b"IEND", b"")
open("minimal/word/media/image1.png", "wb").write(png)
PY

rm -f minimal.docx zip64.zip descriptor.zip
find minimal -exec touch -d "2024-01-01 00:00:00" {} +
(cd minimal && zip -X -q -r ../minimal.docx '[Content_Types].xml' _rels docProps word)

# A package of hand-written WordprocessingML parts: theme, settings, styles,
# numbering, core and custom properties.
rm -f styled.docx
find styled -exec touch -d "2024-01-01 00:00:00" {} +
(cd styled && zip -X -q -r ../styled.docx '[Content_Types].xml' _rels docProps word)

# A Word-like package of three sections with headers and footers, notes,
# a comment thread and bibliography sources (check_stories.sh compares what
# we read of it with the text that xmllint takes out of its parts).
rm -f stories.docx
find stories -exec touch -d "2024-01-01 00:00:00" {} +
(cd stories && zip -X -q -r ../stories.docx '[Content_Types].xml' _rels docProps word customXml)

# A Word-like package whose body holds tables: a header row, a vertical and
# a horizontal merge, a nested table and a floating table.
rm -f tables.docx
find tables -exec touch -d "2024-01-01 00:00:00" {} +
(cd tables && zip -X -q -r ../tables.docx '[Content_Types].xml' _rels docProps word)

printf 'stored text\n' > zip64_a.txt
printf '<a>deflated deflated deflated deflated</a>\n' > zip64_b.xml
touch -d "2024-01-01 00:00:00" zip64_a.txt zip64_b.xml
zip -X -q -fz zip64.zip -0 zip64_a.txt
zip -X -q -fz zip64.zip -9 zip64_b.xml
rm zip64_a.txt zip64_b.xml

python3 - <<'PY'
import io, zipfile
class Pipe(io.RawIOBase):
    def __init__(self): self.data = bytearray()
    def writable(self): return True
    def seekable(self): return False
    def write(self, b): self.data += b; return len(b)
pipe = Pipe()
with zipfile.ZipFile(pipe, "w", compression=zipfile.ZIP_DEFLATED) as z:
    for name, text in [("word/document.xml", "<w:document/>" * 20), ("notes.txt", "streamed")]:
        info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        with z.open(info, "w") as f:
            f.write(text.encode())
open("descriptor.zip", "wb").write(bytes(pipe.data))
PY
echo "fixtures made"
