#!/bin/sh
# Regenerates animals.docx (pandoc) from animals.md, written here: five
# pages set by page breaks; "cats" stands on pages 2 and 3, "dog" on page 4
# and "cat" on page 5.
set -eu
cd "$(dirname "$0")"
brk='```{=openxml}
<w:p><w:r><w:br w:type="page"/></w:r></w:p>
```'
{
  printf 'About animals.\n\n'
  for line in 'Our cats sleep all day.' 'Two cats play in the garden.' 'A dog barks at the gate.' \
      'One cat is a Persian.'; do
    printf '%s\n\n%s\n\n' "$brk" "$line"
  done
} > animals.md
pandoc animals.md -o animals.docx
