#!/usr/bin/python3
"""Makes the RTF file that bench_formats reads (BM_ReadRtf): the long report
of make_docbin_fixture.py (about 480 pages: headings, formatted runs,
Windows-1252 and Unicode text, a picture per chapter) written as DOCX by
python-docx and converted to RTF by LibreOffice, which prints how long that
conversion took. Too large to commit; the benchmark reads it from the path
in BRIVEL_BENCH_RTF (default /tmp/brivel-bench-480.rtf).

Usage: /usr/bin/python3 bench/make_rtf_fixture.py [out.rtf]"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_docbin_fixture  # noqa: E402


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "/tmp/brivel-bench-480.rtf"
    with tempfile.TemporaryDirectory() as tmp:
        # The report as the DOC fixture makes it: its call of LibreOffice
        # is caught, the DOCX kept, and an empty DOC left in its place.
        doc = os.path.join(tmp, "report.doc")
        real_run = subprocess.run

        def keep_docx(args, **kwargs):
            if args and args[0] == "soffice":
                shutil.copy(args[-1], os.path.join(tmp, "report.docx"))
                outdir = args[args.index("--outdir") + 1]
                open(os.path.join(outdir, "report.doc"), "wb").close()
                return subprocess.CompletedProcess(args, 0)
            return real_run(args, **kwargs)

        subprocess.run = keep_docx
        try:
            make_docbin_fixture.sys.argv = ["make_docbin_fixture.py", doc]
            make_docbin_fixture.main()
        finally:
            subprocess.run = real_run
        profile = tempfile.mkdtemp(prefix="lo-")
        start = time.monotonic()
        try:
            subprocess.run(["soffice", "--headless", f"-env:UserInstallation=file://{profile}", "--convert-to", "rtf",
                            "--outdir", tmp, os.path.join(tmp, "report.docx")], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            shutil.rmtree(profile, ignore_errors=True)
        took = time.monotonic() - start
        shutil.copy(os.path.join(tmp, "report.rtf"), out)
    print(out, os.path.getsize(out), "bytes; LibreOffice took %.1f s" % took)


if __name__ == "__main__":
    main()
