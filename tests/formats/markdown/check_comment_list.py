#!/usr/bin/python3
"""brivel-cli's text exports with --markup of a pandoc-written DOCX holding
one comment: the text, Markdown and HTML end with the comment list byte for byte, the
HTML parses strictly in html5lib (skipped without it), and without --markup
the comment is said to be left out.

Usage: check_comment_list.py BRIVEL_CLI"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "data", "comment.docx")


def convert(cli, out, *extra):
    run = subprocess.run([cli, "convert", FIXTURE, out, *extra], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"convert {out} failed: {run.stderr}")
    return run.stderr


def main():
    cli = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        txt = os.path.join(tmp, "c.txt")
        err = convert(cli, txt, "--markup")
        data = open(txt, "rb").read()
        want = "\r\n\r\nComments\r\n\r\n[1] Ann on \u201chere\u201d: commented text\r\n".encode()
        if not data.endswith(want):
            failures.append(f"text ends {data[-80:]!r}")
        if "comment" in err:
            failures.append(f"with --markup the comment is listed, not left out: {err!r}")
        err = convert(cli, txt)
        if "1 comment not written" not in err:
            failures.append(f"without --markup the comment is not said to be left out: {err!r}")

        md = os.path.join(tmp, "c.md")
        convert(cli, md, "--markup")
        want = "\n\n## Comments\n\n1. **Ann** on \u201chere\u201d: commented text\n".encode()
        data = open(md, "rb").read()
        if not data.endswith(want):
            failures.append(f"Markdown ends {data[-80:]!r}")

        page = os.path.join(tmp, "c.html")
        convert(cli, page, "--markup")
        text = open(page, encoding="utf-8").read()
        section = ('<section class="comments">\n<h2>Comments</h2>\n<ol>\n<li id="comment-1"><p><strong>Ann</strong> on '
                   '<q>here</q>: commented text</p></li>\n</ol>\n</section>\n</body>')
        if section not in text:
            failures.append("HTML has no comment section before </body>")
        try:
            import html5lib
            html5lib.HTMLParser(strict=True).parse(text)
        except ImportError:
            print("html5lib missing: strict parse skipped")
        except Exception as e:  # a strict parse error
            failures.append(f"HTML does not parse strictly: {e}")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
