#!/bin/sh
# Regenerates chapters.docx (pandoc) from chapters.md, written here: five
# chapters, each heading after a page break, the third long enough to run
# over several pages, with level-2 headings inside some chapters.
set -eu
cd "$(dirname "$0")"
{
  printf 'Opening words before the first chapter.\n\n'
  for n in 1 2 3 4 5; do
    printf '```{=openxml}\n<w:p><w:r><w:br w:type="page"/></w:r></w:p>\n```\n\n'
    printf '# Chapter %s\n\n' "$n"
    count=3
    [ "$n" = 3 ] && count=40
    i=1
    while [ "$i" -le "$count" ]; do
      printf 'Paragraph %s of chapter %s holds a sentence or two of plain prose, long enough to fill a few lines of the page so that the chapters take room.\n\n' "$i" "$n"
      [ "$i" = 2 ] && printf '## Section %s.1\n\n' "$n"
      i=$((i + 1))
    done
  done
} > chapters.md
pandoc chapters.md -o chapters.docx
