// Edits reported to resolve to the wrong document, each a row: made with
// tracking on, Accept All must give what the same edits give untracked and
// Reject All the file as it was, in the session and after the tracked
// document has been saved as Word and read again.

#include "harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using namespace answers;

struct Case {
  const char* name;
  const char* file;
  Steps tracked;
  /// The same edits made untracked; empty: the same steps.
  Steps untracked = {};
  /// Whether the rule is held once the documents are saved as Word too.
  Saved saved = Saved::AsWord;
  /// Edits made untracked to the file first, giving the original.
  Steps before = {};
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"delete empty paragraph before a table", "empty_around_table.docx", {caret("1", 0), "text.delete"}},
      {"backspace in empty paragraph after a table", "empty_around_table.docx", {caret("3", 0), "text.backspace"}},
      {"delete empty paragraph between tables", "two_tables.docx", {caret("2", 0), "text.delete"}},
      {"paste a copied heading paragraph",
       "headings.docx",
       {caret("2", 0), "select.paragraph", "edit.copy", caret("4", 0), "edit.paste"}},
      {"move a heading down by cut and paste",
       "headings.docx",
       {caret("2", 0), "select.paragraph", "edit.cut", caret("4", 0), "edit.paste"},
       {caret("2", 0), "select.paragraph", "edit.cut", caret("3", 0), "edit.paste"}},
      {"cut a paragraph with a deleted word and paste it",
       "paras.docx",
       {range("1", 6, "1", 13), "text.delete", caret("1", 0), "select.paragraph", "edit.cut", caret("4", 0),
        "edit.paste"},
       {range("1", 6, "1", 13), "text.delete", caret("1", 0), "select.paragraph", "edit.cut", caret("3", 0),
        "edit.paste"}},
      {"copy a paragraph with a deleted word and paste it",
       "paras.docx",
       {range("1", 6, "1", 13), "text.delete", caret("1", 0), "select.paragraph", "edit.copy", caret("4", 0),
        "edit.paste"}},
      {"join, then paste lines at the start",
       "paras.docx",
       {range("1", 22, "2", 0), "text.delete", caret("1", 0), R"(edit.paste={"text":"P1\nP2\n"})"}},
      {"join, then type and Enter at the start",
       "paras.docx",
       {range("1", 22, "2", 0), "text.delete", caret("1", 0), R"(text.insert={"text":"X"})", "text.newParagraph"}},
      // The break of a paragraph made bold keeps its first earlier state
      // when lines pasted at its start give it theirs.
      {"make a paragraph bold, then paste lines at its start",
       "headings.docx",
       {range("3", 0, "3", 20), R"(format.bold={"value":true})", caret("3", 0),
        R"(edit.paste={"text":"one1 two2\nthree3"})"}},
      {"two multi-line pastes in one paragraph",
       "paras.docx",
       {caret("1", 12), R"(edit.paste={"text":"one1 two2\nthree3 four4"})", caret("1", 5),
        R"(edit.paste={"text":"five5 six6\nseven7 eight8"})"}},
      {"move a newly typed paragraph above where it was typed",
       "paras.docx",
       {caret("2", 18), "text.newParagraph", R"(text.insert={"text":"New typed para."})", caret("3", 0),
        "select.paragraph", "edit.cut", caret("2", 0), "edit.paste"}},
      {"delete a heading, then split the next paragraph",
       "headings.docx",
       {caret("2", 0), "select.paragraph", "text.delete", caret("3", 7), "text.newParagraph"},
       {caret("2", 0), "select.paragraph", "text.delete", caret("2", 7), "text.newParagraph"}},
      {"cut a paragraph, paste it back, delete what was pasted",
       "headings.docx",
       {range("1", 0, "2", 0), "edit.cut", caret("1", 0), "edit.paste", range("1", 0, "2", 0), "text.delete"}},
      {"paste lines, restyle across them, delete a pasted paragraph",
       "headings.docx",
       {caret("2", 0), R"(edit.paste={"text":"one1 two2\nthree3"})", range("1", 0, "4", 5),
        R"(para.style={"style":"ListParagraph"})", range("2", 0, "3", 0), "text.delete"}},
      {"Enter at the end of a heading joined to the paragraph before by a deleted break",
       "headings.docx",
       {range("3", 0, "5", 0), "text.delete", range("1", 16, "2", 0), "text.delete", caret("2", 11),
        "text.newParagraph"},
       {range("3", 0, "5", 0), "text.delete", range("1", 16, "2", 0), "text.delete", caret("1", 27),
        "text.newParagraph"}},
      {"delete an empty paragraph before a table, paste lines, move the last of them up",
       "empty_around_table.docx",
       {caret("1", 0), "text.delete", caret("0", 7), R"(edit.paste={"text":"P1\nP2\n"})", caret("2", 2),
        "para.moveUp"}},
      {"a second author deletes a heading moved down in Outline view with what is around it",
       "headings.docx",
       {"view.outline", caret("5", 0), "outline.moveDown", "view.printLayout", R"(file.setAuthor={"name":"Bob"})",
        range("4", 0, "7", 0), "text.delete"},
       {"view.outline", caret("5", 0), "outline.moveDown", "view.printLayout", R"(file.setAuthor={"name":"Bob"})",
        range("4", 0, "6", 0), "text.delete"}},
      {"a second author deletes across paragraphs the first deleted whole",
       "headings.docx",
       {range("0", 6, "2", 10), "text.delete", R"(file.setAuthor={"name":"Bob"})", range("5", 4, "6", 16),
        "text.delete", caret("4", 21), "text.newParagraph", range("0", 2, "3", 15), "text.delete"},
       {range("0", 6, "2", 10), "text.delete", R"(file.setAuthor={"name":"Bob"})", range("3", 4, "4", 16),
        "text.delete", caret("2", 21), "text.newParagraph", range("0", 2, "1", 15), "text.delete"}},
      {"Enter at the end of a heading whose break a move up in Outline view deleted",
       "headings.docx",
       {"view.outline", caret("6", 22), "outline.moveUp", "view.printLayout", caret("6", 13), "text.newParagraph"}},
      {"promote a paragraph joined by Backspace to the one after a table, then paste the table into it",
       "empty_around_table.docx",
       {caret("3", 0), "text.backspace", range("4", 4, "4", 9), "para.promote", caret("2,0,1,0", 0),
        "table.selectTable", "edit.copy", caret("4", 8), "edit.paste"},
       {caret("3", 0), "text.backspace", range("3", 4, "3", 9), "para.promote", caret("2,0,1,0", 0),
        "table.selectTable", "edit.copy", caret("3", 8), "edit.paste"}},
      // The break of the paragraph the moved one leaves is the one a
      // reader sees there, once accepted too.
      {"make an empty paragraph's break bold, then move the last paragraph up over it",
       "empty_around_table.docx",
       {caret("3", 0), "format.bold", caret("4", 2), "para.moveUp"}},
      {"move a paragraph down", "paras.docx", {caret("1", 0), "para.moveDown"}},
      {"move a paragraph up", "paras.docx", {caret("3", 0), "para.moveUp"}},
      {"delete a table row", "table.docx", {caret("2,1,0,0", 0), "table.deleteRow"}},
      {"insert a table row below", "table.docx", {caret("2,1,0,0", 0), "table.insertRowBelow"}},
      {"insert a table row above", "table.docx", {caret("2,0,1,0", 0), "table.insertRowAbove"}},
      {"cut a selected row", "table.docx", {caret("2,1,1,0", 0), "table.selectRow", "edit.cut"}},
      {"cut a selected row and paste it below the table",
       "table.docx",
       {caret("2,1,1,0", 0), "table.selectRow", "edit.cut", caret("4", 0), "edit.paste"}},
      {"delete the table", "table.docx", {caret("2,0,0,0", 0), "table.deleteTable"}},
      // Field marks go where their text goes, in memory and through a save.
      {"delete the end of a field's result with the field's end", "fields.docx",
       {range("2", 9, "2", 21), "text.delete"}},
      {"delete a field's start with the start of its result", "fields.docx",
       {range("2", 2, "2", 10), "text.delete"}},
      // A selection that ends where the paragraph a reader sees starts,
      // past paragraphs deleted whole, leaves that paragraph out.
      {"delete two paragraphs, then number up to the start of what follows them",
       "paras.docx",
       {range("2", 0, "4", 0), "text.delete", range("1", 0, "4", 0), "para.numbering"},
       {range("2", 0, "4", 0), "text.delete", range("1", 0, "2", 0), "para.numbering"}},
      {"delete two paragraphs, then number from inside the one before into what follows them",
       "paras.docx",
       {range("2", 0, "4", 0), "text.delete", range("1", 3, "4", 2), "para.numbering"},
       {range("2", 0, "4", 0), "text.delete", range("1", 3, "2", 2), "para.numbering"}},
      // Every command that puts a table in records it as inserted rows, as
      // a pasted table is, and the break it splits a paragraph with.
      {"insert a table at the start of a paragraph", "paras.docx", {caret("1", 0), R"(insert.table={"rows":2,"cols":2})"}},
      {"insert a table inside a paragraph", "paras.docx", {caret("1", 5), R"(insert.table={"rows":1,"cols":3})"}},
      {"insert a table inside a cell", "table.docx", {caret("2,0,0,0", 0), R"(insert.table={"rows":1,"cols":1})"}},
      {"insert a quick table", "paras.docx", {caret("1", 5), R"(table.quick={"kind":"matrix"})"}},
      {"insert a quick table at the start of a paragraph", "paras.docx", {caret("2", 0), "table.quick"}},
      {"insert a spreadsheet", "paras.docx", {caret("3", 0), R"(insert.spreadsheet={"csv":"a,b\n1,2"})"}},
      {"type a table row and Enter",
       "paras.docx",
       {caret("2", 18), "text.newParagraph", R"(text.insert={"text":"+----+---+"})", "text.newParagraph"}},
      {"delete across a table", "table.docx", {range("1", 0, "3", 6), "text.delete"}},
      {"select all and delete", "table.docx", {"select.all", "text.delete"}},
      // A table deleted whole is gone for the reader: edits next to it act
      // on the paragraphs around it as neighbours.
      {"delete the table, then move the paragraph before it down",
       "table.docx",
       {caret("2,0,0,0", 0), "table.deleteTable", caret("1", 0), "para.moveDown"}},
      {"delete the table, then move the paragraph after it up",
       "table.docx",
       {caret("2,0,0,0", 0), "table.deleteTable", caret("3", 0), "para.moveUp"},
       {caret("2,0,0,0", 0), "table.deleteTable", caret("2", 0), "para.moveUp"}},
      {"delete the table, then move the paragraph after it up in Outline view",
       "table.docx",
       {caret("2,0,0,0", 0), "table.deleteTable", "view.outline", caret("3", 0), "outline.moveUp"},
       {caret("2,0,0,0", 0), "table.deleteTable", "view.outline", caret("2", 0), "outline.moveUp"}},
      {"delete the table, then move the paragraph before it down in Outline view",
       "table.docx",
       {caret("2,0,0,0", 0), "table.deleteTable", "view.outline", caret("1", 0), "outline.moveDown"}},
      // In Outline view a table is a shown block that the paragraphs pass
      // over, tracked as untracked.
      {"move a heading down past a table in Outline view",
       "table.docx",
       {caret("1", 0), R"(para.style={"style":"Heading1"})", "view.outline", caret("1", 0), "outline.moveDown"}},
      {"move the paragraph after a table up past it in Outline view",
       "table.docx",
       {"view.outline", caret("3", 0), "outline.moveUp"}},
      // A paragraph deleted whole just before the table is not there for
      // a reader: the moved paragraph goes before it, not into it.
      {"delete a paragraph whole, put a table after it, then move the paragraph after the table up in Outline view",
       "table.docx",
       {range("0", 0, "1", 0), "text.delete", caret("1", 0), R"(insert.table={"rows":2,"cols":2})", "view.outline",
        caret("2", 0), "outline.moveUp"},
       {range("0", 0, "1", 0), "text.delete", caret("0", 0), R"(insert.table={"rows":2,"cols":2})", "view.outline",
        caret("1", 0), "outline.moveUp"}},
      {"move the two paragraphs before a table down past it in Outline view",
       "table.docx",
       {"view.outline", range("0", 0, "1", 3), "outline.moveDown"}},
      {"delete the table, then Backspace at the start of the paragraph after it",
       "table.docx",
       {caret("2,0,0,0", 0), "table.deleteTable", caret("3", 0), "text.backspace"},
       {caret("2,0,0,0", 0), "table.deleteTable", caret("2", 0), "text.backspace"}},
      {"delete the table, then Delete at the end of the paragraph before it",
       "table.docx",
       {caret("2,0,0,0", 0), "table.deleteTable", caret("1", 33), "text.delete"}},
      {"delete the table, then Delete at the end of the paragraph before it twice",
       "table.docx",
       {caret("2,0,0,0", 0), "table.deleteTable", caret("1", 33), "text.delete", "text.delete"}},
      {"delete the table and the break before it, then Enter where the heading joins what followed the table",
       "table.docx",
       {caret("2,0,0,0", 0), "table.deleteTable", caret("1", 0), R"(para.style={"style":"Heading1"})",
        range("1", 33, "3", 0), "text.delete", caret("1", 33), "text.newParagraph"},
       {caret("2,0,0,0", 0), "table.deleteTable", caret("1", 0), R"(para.style={"style":"Heading1"})",
        range("1", 33, "2", 0), "text.delete", caret("1", 33), "text.newParagraph"}},
      {"delete the table, then number the paragraphs on both sides of it",
       "table.docx",
       {caret("2,0,0,0", 0), "table.deleteTable", caret("1", 0), "para.numbering", caret("3", 0), "para.numbering"},
       {caret("2,0,0,0", 0), "table.deleteTable", caret("1", 0), "para.numbering", caret("2", 0), "para.numbering"}},
      {"delete the table, then move the paragraph before it up",
       "empty_around_table.docx",
       {caret("2,0,0,0", 0), "table.deleteTable", caret("1", 0), "para.moveUp"}},
      {"delete the table, then move the paragraph after it up twice",
       "empty_around_table.docx",
       {caret("2,0,0,0", 0), "table.deleteTable", caret("3", 0), "para.moveUp", "para.moveUp"},
       {caret("2,0,0,0", 0), "table.deleteTable", caret("2", 0), "para.moveUp", "para.moveUp"}},
      {"delete the table, then cut the end of the paragraph before it with its break and paste it",
       "table.docx",
       {caret("2,0,0,0", 0), "table.deleteTable", range("1", 5, "3", 0), "edit.cut", caret("0", 0), "edit.paste"},
       {caret("2,0,0,0", 0), "table.deleteTable", range("1", 5, "2", 0), "edit.cut", caret("0", 0), "edit.paste"}},
      {"delete the table, move the paragraph before it, style what it joined and move that too",
       "table.docx",
       {caret("2,0,0,0", 0), "table.deleteTable", range("1", 0, "3", 0), "edit.cut", caret("0", 0), "edit.paste",
        caret("4", 0), R"(para.style={"style":"Title"})", range("2", 0, "5", 0), "edit.cut", caret("0", 0),
        "edit.paste"},
       {caret("2,0,0,0", 0), "table.deleteTable", range("1", 0, "2", 0), "edit.cut", caret("0", 0), "edit.paste",
        caret("2", 0), R"(para.style={"style":"Title"})", range("2", 0, "3", 0), "edit.cut", caret("0", 0),
        "edit.paste"}},
      {"cut across a table, paste it into a paragraph and add a row to the pasted table",
       "empty_around_table.docx",
       {range("1", 0, "4", 1), "edit.cut", caret("4", 5), "edit.paste", caret("5,0,0,0", 0), "table.insertRowBelow"},
       {range("1", 0, "4", 1), "edit.cut", caret("1", 4), "edit.paste", caret("2,0,0,0", 0), "table.insertRowBelow"}},
      {"delete the table, number the paragraphs around it, then number both again",
       "table.docx",
       {caret("2,0,0,0", 0), "table.deleteTable", caret("1", 0), "para.numbering", caret("3", 0), "para.numbering",
        range("1", 0, "3", 5), "para.numbering"},
       {caret("2,0,0,0", 0), "table.deleteTable", caret("1", 0), "para.numbering", caret("2", 0), "para.numbering",
        range("1", 0, "2", 5), "para.numbering"}},
      // Text typed where a paragraph deleted whole joins the next one
      // reads as the start of that one: it takes that one's look, and so
      // does the break that stays once accepted.
      {"italicize a paragraph, delete the one before it whole, then type where they join",
       "paras.docx",
       {range("2", 0, "2", 18), "format.italic", range("1", 0, "2", 0), "text.delete",
        R"(text.insert={"text":"typed "})"}},
      // Formatting part of a paragraph joined past a deleted table leaves
      // its break, which the joined breaks make, as untracked.
      {"delete across a table from inside a paragraph, then bold up to where the deletion starts",
       "table.docx",
       {range("1", 21, "3", 4), "text.delete", range("0", 0, "1", 21), "format.bold"}},
      {"delete across a table from inside a paragraph, then bold from inside what is left to the end",
       "table.docx",
       {range("1", 21, "3", 4), "text.delete", range("3", 6, "4", 15), "format.bold"},
       {range("1", 21, "3", 4), "text.delete", range("1", 23, "2", 15), "format.bold"}},
      {"delete across a table from inside a paragraph, then bold the paragraph before and all that is left",
       "table.docx",
       {range("1", 21, "3", 4), "text.delete", range("0", 0, "3", 16), "format.bold"},
       {range("1", 21, "3", 4), "text.delete", range("0", 0, "1", 33), "format.bold"}},
      {"delete across a table from inside a paragraph, then type at the join",
       "table.docx",
       {range("1", 21, "3", 4), "text.delete", R"(text.insert={"text":"typed "})"}},
      // A row deleted is not there for the reader: the keys that step
      // into a table from beside it pass over it.
      {"delete the last row, then Backspace after the table and type",
       "table.docx",
       {caret("2,2,0,0", 0), "table.deleteRow", caret("3", 0), "text.backspace", R"(text.insert={"text":"typed "})"}},
      {"delete the first row, empty the paragraph before the table, then Delete in it and type",
       "table.docx",
       {caret("2,0,0,0", 0), "table.deleteRow", range("1", 0, "1", 33), "text.delete", caret("1", 0), "text.delete",
        R"(text.insert={"text":"typed "})"}},
      {"delete across a table, then align what is left",
       "table.docx",
       {range("1", 0, "3", 6), "text.delete", caret("3", 8), R"(para.align={"value":"right"})"},
       {range("1", 0, "3", 6), "text.delete", caret("1", 2), R"(para.align={"value":"right"})"}},
      // A field's start or end whose partner lies outside a deletion
      // across paragraphs stays, as it does untracked.
      {"delete from inside a field into the next paragraph", "fields.docx", {range("2", 10, "3", 5), "text.delete"}},
      // Two tables one after the other between the paragraphs both go.
      {"delete backwards over two tables from a paragraph holding a field's end",
       "other_table_comment.docx",
       {range("4", 110, "0", 24), "text.delete"}},
      // A paragraph taken from its start keeps a bookmark's start whose
      // end lies past the deletion, and with it ends with the break of the
      // paragraph the deletion ends in, or the look deleting all of that
      // one's text gives its break.
      {"delete from the start of a paragraph keeping a bookmark start into a bold one",
       "fields.docx",
       {range("1", 0, "2", 2), "text.delete"},
       {},
       Saved::AsWord,
       {caret("1", 10), "text.newParagraph", range("2", 0, "2", 7), R"(format.bold={"value":true})"}},
      {"delete from the start of a paragraph keeping a bookmark start over all of one partly bold",
       "fields.docx",
       {range("1", 0, "2", 4), "text.delete"},
       {},
       Saved::AsWord,
       {caret("1", 10), "text.newParagraph", caret("1", 6), "text.newParagraph", range("2", 0, "2", 2),
        R"(format.bold={"value":true})"}},
      // Enter at the end of a heading joined to the paragraph after it by
      // a deleted break: the new paragraph takes the heading's next style
      // over the properties the reader sees, the heading's.
      {"join a heading to an aligned paragraph, then Enter at the end",
       "headings.docx",
       {caret("0", 13), "text.delete", caret("1", 17), "text.newParagraph"},
       {caret("0", 13), "text.delete", caret("0", 30), "text.newParagraph"},
       Saved::AsWord,
       {caret("1", 0), R"(para.align={"value":"right"})"}},
      // Lines pasted at the start of a paragraph made bold, break and all,
      // under tracking: the break left after them keeps the change of its
      // formatting, so that rejecting gives it back as it was.
      {"bold a whole paragraph, then paste two lines at its start",
       "headings.docx",
       {range("1", 0, "1", 17), R"(format.bold={"value":true})", caret("1", 0),
        R"(edit.paste={"text":"one1 two2\nthree3"})"}},
      // A toggle goes by the formatting a reader sees: that of the style of
      // the paragraph a deleted break joins the text to, and never that of
      // deleted text.
      {"join a paragraph to a heading, then bold the text it brought",
       "paras.docx",
       {range("1", 28, "2", 0), "text.delete", range("2", 0, "2", 7), "format.bold"},
       {range("1", 28, "2", 0), "text.delete", range("1", 28, "1", 35), "format.bold"},
       Saved::AsWord,
       {caret("1", 0), "para.promote"}},
      {"promote a paragraph, move it up, cut and paste it into another, then bold some of it",
       "paras.docx",
       {range("2", 0, "2", 18), "para.promote", caret("2", 13), "para.moveUp", range("1", 0, "2", 0), "edit.cut",
        caret("2", 23), "edit.paste", range("2", 25, "2", 36), "format.bold"},
       {range("2", 0, "2", 18), "para.promote", caret("2", 13), "para.moveUp", range("1", 0, "2", 0), "edit.cut",
        caret("1", 23), "edit.paste", range("1", 25, "1", 36), "format.bold"}},
      {"delete the one word not bold, then bold the paragraph",
       "paras.docx",
       {range("0", 6, "0", 9), "text.delete", range("0", 0, "0", 25), "format.bold"},
       {range("0", 6, "0", 9), "text.delete", range("0", 0, "0", 22), "format.bold"},
       Saved::AsWord,
       {range("0", 0, "0", 6), R"(format.bold={"value":true})", range("0", 9, "0", 25),
        R"(format.bold={"value":true})"}},
      // Removing all of one's own text from a paragraph gives its break
      // the look of that text, as untracked: a change rejecting gives back.
      {"paste lines after a table, bold a letter of the last, then delete that paragraph",
       "empty_around_table.docx",
       {caret("3", 0), R"(edit.paste={"text":"one1 two2\nthree3"})", range("4", 0, "4", 1), "format.bold",
        range("4", 0, "5", 0), "text.delete"}},
      // A break answered away before the deleted text left in front of it
      // joins as it does once that text has gone too: the next break stays.
      {"bold a paragraph with its break, delete a letter of it, then move it by cut and paste",
       "paras.docx",
       {range("0", 21, "2", 10), "format.bold", caret("1", 15), "text.backspace", range("1", 0, "2", 0), "edit.cut",
        caret("0", 21), "edit.paste"}},
      // What a copy takes of paragraphs a deleted break joins ends with the
      // break accepting leaves: the first one's, where text of it is left.
      {"bold a paragraph with its break, join it to the next, then copy across both and paste into them",
       "paras.docx",
       {range("0", 7, "1", 28), "format.bold", range("1", 28, "2", 0), "text.delete", range("0", 0, "2", 18),
        "edit.copy", caret("2", 12), "edit.paste"},
       {range("0", 7, "1", 28), "format.bold", range("1", 28, "2", 0), "text.delete", range("0", 0, "1", 46),
        "edit.copy", caret("1", 40), "edit.paste"}},
      // Lines pasted where all that follows is deleted, up to a deleted
      // break: the break that stays once accepted is the next paragraph's,
      // and shows the one the pasted lines end with.
      {"delete the end of a paragraph with its break, then paste lines where the deletion starts",
       "paras.docx",
       {range("1", 10, "2", 0), "text.delete", caret("1", 10), R"(edit.paste={"text":"P1\nP2\n"})"},
       {},
       Saved::AsWord,
       {range("2", 0, "2", 18), R"(format.bold={"value":true})"}},
      // A paragraph read empty whose break was made bold after its text was
      // deleted: what is copied or moved of it keeps that break.
      {"empty the last paragraph, bold its break, then move it up",
       "paras.docx",
       {range("5", 0, "5", 23), "text.delete", caret("5", 0), "format.bold", "para.moveUp"}},
      {"empty the last paragraph, bold its break, then copy up to it and paste",
       "paras.docx",
       {range("5", 0, "5", 23), "text.delete", caret("5", 0), "format.bold", range("4", 0, "5", 0), "edit.copy",
        caret("0", 12), "edit.paste"}},
      // Deleting inside the paragraph a reader sees leaves it its break,
      // also where the deletion takes all of the part whose break showed.
      {"bold a paragraph with its break, join the next to it, then delete from its start into what joined",
       "paras.docx",
       {range("1", 0, "2", 10), "format.bold", caret("1", 28), "text.delete", range("1", 0, "2", 8), "text.delete"},
       {range("1", 0, "2", 10), "format.bold", caret("1", 28), "text.delete", range("1", 0, "1", 36), "text.delete"}},
      // A table pasted into what a deleted break joined to a heading leaves
      // the rest after it a heading too.
      {"join a paragraph to a heading, then paste a table into what joined",
       "table.docx",
       {caret("3", 16), "text.delete", caret("2,0,0,0", 0), "table.selectTable", "edit.copy", caret("4", 5),
        "edit.paste"},
       {caret("3", 16), "text.delete", caret("2,0,0,0", 0), "table.selectTable", "edit.copy", caret("3", 21),
        "edit.paste"},
       Saved::AsWord,
       {caret("3", 0), "para.promote"}},
      // Paragraphs joined by a deleted break read as one: a style applied
      // within them takes the run colours from all of them, and a
      // deletion within them keeps no field's start for its end.
      {"join two paragraphs, then apply a style within the second",
       "paras.docx",
       {caret("1", 28), "text.delete", range("2", 0, "2", 5), R"(para.style={"style":"Normal"})"},
       {caret("1", 28), "text.delete", range("1", 28, "1", 33), R"(para.style={"style":"Normal"})"},
       Saved::AsWord,
       {range("1", 0, "2", 0), R"(format.color={"color":"C00000"})"}},
      {"join a paragraph holding a field's start to the one holding its end, then delete from before the start into the end one",
       "fields.docx",
       {caret("2", 10), "text.delete", range("2", 1, "3", 2), "text.delete"},
       {caret("2", 10), "text.delete", range("2", 1, "2", 12), "text.delete"},
       Saved::AsWord,
       {caret("2", 10), "text.newParagraph"}},
      // Enter gives the second half the break with the formatting at the
      // caret, a change of it that rejecting takes back, even where that
      // break is the one left when rejecting takes away the first half.
      {"type at the start of a paragraph whose break has a font, then Enter inside what was typed",
       "paras.docx",
       {caret("1", 0), R"(text.insert={"text":"New "})", caret("1", 2), "text.newParagraph"},
       {},
       Saved::AsWord,
       {range("1", 0, "2", 0), R"(format.font={"name":"Arial"})", range("1", 0, "1", 20), "format.clear"}},
      // Enter before text deleted up to a deleted break: the break the
      // second half ends with once accepted is the next paragraph's.
      {"delete from inside a paragraph to the next one, then Enter where the deletion starts",
       "paras.docx",
       {range("1", 10, "2", 0), "text.delete", caret("1", 10), "text.newParagraph"},
       {},
       Saved::AsWord,
       {range("2", 0, "3", 0), R"(format.bold={"value":true})"}},
      // Joined, the paragraph keeps the first one's break; deleting from
      // its start into the second leaves that break, though the first
      // one's text is all gone.
      {"join a paragraph to a bold one, then delete from its start into the bold text",
       "paras.docx",
       {caret("1", 28), "text.delete", range("1", 0, "2", 3), "text.delete"},
       {caret("1", 28), "text.delete", range("1", 0, "1", 31), "text.delete"},
       Saved::AsWord,
       {range("2", 0, "3", 0), R"(format.bold={"value":true})"}},
      // Bold at a caret takes the word a reader sees there, which runs on
      // over a deleted break.
      {"join two paragraphs inside a word, then make the word bold at a caret",
       "paras.docx",
       {caret("1", 28), "text.backspace", "text.delete", caret("2", 2), R"(format.bold={"value":true})"},
       {caret("1", 28), "text.backspace", "text.delete", caret("1", 29), R"(format.bold={"value":true})"}},
      // Backspace in an empty paragraph after a table and a paragraph
      // deleted whole: the reader sees the table before it, so the empty
      // paragraph goes and the one after keeps its style.
      {"delete the paragraph after a table whole, then Backspace in the empty one after it",
       "table.docx",
       {range("3", 0, "4", 0), "text.delete", "text.backspace"},
       {range("3", 0, "4", 0), "text.delete", caret("3", 0), "text.backspace"},
       Saved::AsWord,
       {caret("3", 16), "text.newParagraph", caret("5", 0), R"(para.style={"style":"Heading2"})"}},
      // Lines pasted at the start of a paragraph a moved one's deleted
      // break joins on: the first line keeps the break the paragraph
      // shows, the bold one, not the moved paragraph's.
      {"make the last paragraph bold, move the one before it up, paste lines at the start of the last",
       "paras.docx",
       {range("5", 0, "5", 23), "format.bold", caret("4", 0), "para.moveUp", caret("5", 0),
        R"(edit.paste={"text":"P1\nP2\n"})"}},
      // A paragraph moved with a heading deleted whole before it shows the
      // heading's change of properties where it stands; the moved copy is
      // new and carries none, so rejecting leaves the paragraph its break
      // joins with its own style.
      {"paste lines, delete the heading before them, move the first down and the second up",
       "headings.docx",
       {caret("3", 0), R"(edit.paste={"text":"P1\nP2\n"})", range("2", 0, "3", 0), "text.delete", caret("3", 2),
        "para.moveDown", caret("3", 1), "para.moveUp"},
       {caret("3", 0), R"(edit.paste={"text":"P1\nP2\n"})", range("2", 0, "3", 0), "text.delete", caret("2", 2),
        "para.moveDown", caret("2", 1), "para.moveUp"}},
      // The break Enter made goes for real with the first half deleted
      // whole: the half after it keeps its own break, not the bold one.
      {"Enter inside a paragraph, make the first half bold, delete from it into the second half",
       "paras.docx",
       {caret("0", 1), "text.newParagraph", range("0", 0, "0", 1), "format.bold", range("0", 0, "1", 21),
        "text.delete"}},
  };
  return all;
}

TEST(ReviewAnswers, ReportedEditsResolveToTheEditAndToTheOriginal) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    doc::Document original = read_docx(data_bytes(c.file));
    if (!c.before.empty()) {
      Session made = session_over(original);
      run_steps(made, c.before, "before");
      original = std::move(made.doc);
    }
    Session untracked = session_over(original);
    run_steps(untracked, c.untracked.empty() ? c.tracked : c.untracked, "untracked");
    Session tracked = session_over(original);
    run_steps(tracked, {R"(review.trackChanges={"value":true})"}, "tracked");
    run_steps(tracked, c.tracked, "tracked");

    ASSERT_NE(whole_difference(untracked.doc, original), "") << "the edit changes nothing";
    EXPECT_FALSE(cmd::review::changes(tracked.doc).empty()) << "the tracked edit was not recorded";
    EXPECT_EQ(c.saved == Saved::AsWord ? rule_broken_kept(tracked.doc, untracked.doc, original)
                                       : rule_broken(tracked.doc, untracked.doc, original),
              "");
    EXPECT_EQ(rule_broken(tracked.doc, untracked.doc, original, Answering::OneByOne), "");
  }
}

// A table deleted whole is gone for the reader: a heading in it is not
// among the selected paragraphs to demote, so demoting what is around it
// is refused as it is without the table.
TEST(ReviewAnswers, AHeadingInADeletedTableIsNotDemotedWithTheParagraphsAroundIt) {
  Session s = session_over(read_docx(data_bytes("table.docx")));
  const doc::Pos cell{doc::StoryRef::body(), doc::Path{2, 0, 0, 0}, 0};
  s.sel = Selection::caret(cell);
  ASSERT_TRUE(s.run("para.promote", params("{}")));
  ASSERT_TRUE(s.run("review.trackChanges", params(R"({"value":true})")));
  s.sel = Selection::caret(cell);
  ASSERT_TRUE(s.run("table.deleteTable", params("{}")));
  s.sel = Selection{doc::Pos::body(0, 0), doc::Pos::body(3, 0)};
  const auto r = s.run("para.demote", params("{}"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), CmdError::failed("nothing to demote").to_string());
}

// Where each bookmark and comment of the body starts and ends, in reading
// order: "name: start end", one a line, -1 for a marker not there.
std::string marker_order(const doc::Document& d) {
  std::map<std::string, std::pair<long, long>> at;
  long n = 0;
  for (const auto& block : d.body) {
    const doc::Paragraph* p = block->para();
    if (!p) continue;
    for (const doc::InlineObject& o : p->objects) {
      ++n;
      const std::string name = answers::detail::anchor_name(o);
      const bool start = name.starts_with("[") || name.starts_with("{");
      const bool end = name.ends_with("]") || name.ends_with("}");
      if (!start && !end) continue;
      auto& [first, last] = at.try_emplace(start ? name.substr(1) : name.substr(0, name.size() - 1), -1, -1).first->second;
      (start ? first : last) = n;
    }
  }
  std::string out;
  for (const auto& [name, places] : at) out += fmt::format("{}: {} {}\n", name, places.first, places.second);
  return out;
}

// A paragraph moved past the one where its bookmark or comment ends (or,
// moving up, starts) would take the start past the end: the marker stays
// where the paragraph stood, at the start of the paragraph after it, so
// each still starts before it ends; saved and read, nothing is lost, and a
// tracked move answers to the same.
TEST(ReviewAnswers, MovingAParagraphPastItsBookmarkOrCommentsOtherEndKeepsTheStartFirst) {
  Session made = session_over(test::document({"Alpha one.", "Beta two.", "Gamma three."}));
  run_steps(made,
            {range("0", 6, "1", 4), R"(insert.bookmark={"name":"mark"})", range("0", 2, "1", 2),
             R"(review.newComment={"text":"note"})"},
            "markers");
  const doc::Document original = std::move(made.doc);
  const Steps cases[] = {
      {caret("0", 0), "para.moveDown"},
      {caret("1", 0), "para.moveUp"},
      {"view.outline", caret("0", 0), "outline.moveDown"},
      {"view.outline", caret("1", 0), "outline.moveUp"},
  };
  for (const Steps& steps : cases) {
    SCOPED_TRACE(steps.back());
    Session untracked = session_over(original);
    Session tracked = session_over(original);
    tracked.doc.settings.track_changes = true;
    run_steps(untracked, steps, "untracked");
    run_steps(tracked, steps, "tracked");
    const std::string order = marker_order(untracked.doc);
    size_t markers = 0;
    for (size_t line = 0; line < order.size(); line = order.find('\n', line) + 1) {
      long start = 0;
      long end = 0;
      ASSERT_EQ(std::sscanf(order.c_str() + order.find(": ", line) + 2, "%ld %ld", &start, &end), 2) << order;
      EXPECT_GT(start, 0) << order;
      EXPECT_LT(start, end) << order;
      ++markers;
    }
    EXPECT_EQ(markers, 2u) << "a bookmark and a comment: " << order;
    EXPECT_EQ(marker_order(docx_round_trip(untracked.doc)), order);
    EXPECT_EQ(rule_broken_kept(tracked.doc, untracked.doc, original), "");
  }
}

}  // namespace
}  // namespace brivel::engine
