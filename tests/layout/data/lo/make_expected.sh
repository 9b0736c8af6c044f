#!/usr/bin/env bash
# Lays the fixtures out with LibreOffice, once, and writes what the layout
# comparison checks against: NAME.pages (the page count), NAME.sizes (one
# "width height" line per page, in points, from pdfinfo) and NAME.lines (the
# text lines of the PDF, from pdftotext -layout, runs of spaces collapsed,
# empty lines left out; for the fixtures named in $paged each page's lines
# follow a line "=== page N"; see $columned for the fixtures of columns) and NAME.rows (the ink row bands of page 1 rendered
# by pdftoppm at 72 dpi, one "top bottom" pixel row pair a line, bottom
# exclusive; a row is ink when a pixel is darker than 160 grey). Fails when a font of the PDF is not the DejaVu or
# Liberation face the fixture names (LibreOffice substituted one): the
# comparison means nothing then. Needs soffice and poppler-utils, with
# fonts-dejavu-core and fonts-liberation installed. Names given as arguments
# lay out only those fixtures (all without any).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
profile="file:///tmp/lo-expected-$$"
trap 'rm -rf "$work" "/tmp/lo-expected-$$"' EXIT

# Fixtures whose lines are written page by page.
paged="footnotes endnotes headers mirror"
# Fixtures of tables: pdftotext -layout would set the lines of cells side
# by side on one text line, so their lines are the PDF's line boxes
# (pdftotext -bbox-layout), each one's words joined by spaces, page by page;
# NAME.tables holds the rows and columns python-docx reads of each of the
# body's tables, one "rows columns" line a table.
boxed="tables table-split table-styles"
# Fixtures of two columns: their lines are written page by page in the
# PDF's flow order (column by column), with NAME.columns, the lines of each
# page's two columns (column_lines.py).
columned="balance"
names=("$@")
[ ${#names[@]} -gt 0 ] || names=($(cd "$here" && ls ./*.docx | sed -e 's|^\./||' -e 's|\.docx$||'))
for name in "${names[@]}"; do
  docx="$here/$name.docx"
  soffice -env:UserInstallation="$profile" --headless --convert-to pdf --outdir "$work" "$docx" >/dev/null 2>&1
  pdf="$work/$name.pdf"
  [ -f "$pdf" ] || { echo "$name: LibreOffice made no PDF" >&2; exit 1; }

  # Every font must be one of the two families (subset prefixes aside).
  bad=$(pdffonts "$pdf" | tail -n +3 | awk '{print $1}' | sed 's/^[A-Z]\{6\}+//' | grep -v -E '^(DejaVu|Liberation)' || true)
  if [ -n "$bad" ]; then
    echo "$name: LibreOffice substituted fonts: $bad" >&2
    exit 1
  fi

  pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
  echo "$pages" > "$here/$name.pages"
  pdfinfo -f 1 -l "$pages" "$pdf" | awk '/^Page +[0-9]+ size:/ {print $4, $6}' > "$here/$name.sizes"
  if [[ " $boxed " == *" $name "* ]]; then
      : > "$here/$name.lines"
      for ((p = 1; p <= pages; p++)); do
        echo "=== page $p" >> "$here/$name.lines"
        pdftotext -bbox-layout -f "$p" -l "$p" "$pdf" "$work/$name.html"
        python3 - "$work/$name.html" >> "$here/$name.lines" <<'PY'
import html, re, sys
for line in re.findall(r"<line[^>]*>(.*?)</line>", open(sys.argv[1], encoding="utf-8").read(), re.S):
    words = [html.unescape(w) for w in re.findall(r">([^<]*)</word>", line)]
    if words: print(" ".join(words))
PY
      done
  else
  case " $columned " in
    *" $name "*)
      pdftotext -bbox-layout "$pdf" "$work/$name.html"
      python3 "$here/column_lines.py" "$work/$name.html" "$here/$name.lines" "$here/$name.columns" ;;
  esac
  case " $paged " in
    *" $name "*)
      # Page by page: each page's lines (headers and footers included)
      # after a line "=== page N".
      : > "$here/$name.lines"
      for ((p = 1; p <= pages; p++)); do
        echo "=== page $p" >> "$here/$name.lines"
        pdftotext -layout -f "$p" -l "$p" "$pdf" - | sed -e 's/\f//g' -e 's/[[:space:]]\+/ /g' -e 's/^ //' -e 's/ $//' \
          | grep -v '^$' >> "$here/$name.lines" || true
      done ;;
    *)
      [[ " $columned " == *" $name "* ]] || pdftotext -layout "$pdf" - | sed -e 's/\f//g' -e 's/[[:space:]]\+/ /g' -e 's/^ //' -e 's/ $//' | grep -v '^$' \
        > "$here/$name.lines" ;;
  esac
  fi
  if [[ " $boxed " == *" $name "* ]]; then
    # The row and column counts python-docx reads of each table of the body.
    /usr/bin/python3 -c 'import docx, sys
for t in docx.Document(sys.argv[1]).tables: print(len(t.rows), len(t.columns))' "$docx" > "$here/$name.tables"
  fi
  pdftoppm -r 72 -gray -f 1 -l 1 "$pdf" "$work/$name"
  python3 "$here/ink_rows.py" "$work/$name"-*1.pgm > "$here/$name.rows"
  echo "$name: $pages pages, $(wc -l < "$here/$name.lines") lines, $(wc -l < "$here/$name.rows") ink rows"
done
