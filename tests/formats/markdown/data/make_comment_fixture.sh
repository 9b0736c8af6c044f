#!/bin/sh
# Writes comment.docx with pandoc: a comment by Ann saying "commented text"
# on the word "here". Usage: sh make_comment_fixture.sh (in this folder).
set -e
printf 'Some text [commented text]{.comment-start id="0" author="Ann"}here[]{.comment-end id="0"} and more.\n' |
  pandoc -f markdown -o comment.docx
# And export_source.docx, the DOCX whose Markdown export pandoc reads back
# (dot.png is its picture).
pandoc -f gfm export_source.md -o export_source.docx
