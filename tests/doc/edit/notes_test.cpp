// Footnotes and endnotes: conversion between the two kinds.
#include "doc/document/document.h"
#include "doc/document/lookup.h"

#include <gtest/gtest.h>

namespace brivel::doc {
namespace {

CharProps styled(const char* style) {
  CharProps p;
  p.style = style;
  return p;
}

InlineObject notes_ref(uint32_t id, NoteKind kind) { return InlineObject(InlineObject::NoteRef{kind, id, ""}); }

// "ab", the reference mark in a run of its own style, then "cd".
Paragraph referring(uint32_t id, NoteKind kind, const char* mark_style) {
  Paragraph p = Paragraph::with_text("abcd", CharProps{});
  EXPECT_TRUE(p.insert_object(2, notes_ref(id, kind), styled(mark_style)));
  return p;
}

Paragraph note_text(const char* para_style, const char* text) {
  Paragraph p = Paragraph::with_text(text, CharProps{});
  p.props.make_mut().style = para_style;
  p.mark.make_mut().style = "FootnoteReference";
  return p;
}

OptString run_style(const Paragraph& p, size_t run) { return p.runs.at(run).props->style; }

NoteKind ref_kind(const Paragraph& p) { return p.objects.at(0).as<InlineObject::NoteRef>()->kind; }

// Body: references to footnotes 2 and 3 and endnote 4; a comment 5 with a
// reference to footnote 3; footnote 2 holds a reference to endnote 4.
Document with_notes() {
  Document d;
  d.body = {para_block(referring(2, NoteKind::Footnote, "FootnoteReference")),
            para_block(referring(3, NoteKind::Footnote, "FootnoteReference")),
            para_block(referring(4, NoteKind::Endnote, "EndnoteReference")),
            para_block(Paragraph::with_text("plain", CharProps{}))};
  Paragraph in_two = note_text("FootnoteText", "two");
  EXPECT_TRUE(in_two.insert_object(0, notes_ref(4, NoteKind::Endnote), styled("EndnoteReference")));
  d.parts[2] = Part{PartKind::Footnote, {para_block(in_two)}, TextBody{}};
  d.parts[3] = Part{PartKind::Footnote, {para_block(note_text("footnotetext", "three"))}, TextBody{}};
  d.parts[4] = Part{PartKind::Endnote, {para_block(note_text("EndnoteText", "four"))}, TextBody{}};
  d.parts[5] = Part{PartKind::Comment, {para_block(referring(3, NoteKind::Footnote, "FootnoteReference"))}, TextBody{}};
  return d;
}

TEST(ConvertNotes, FootnotesToEndnotes) {
  Document d = with_notes();
  const Document before = d;
  EXPECT_EQ(d.convert_notes(true, false), 2u);
  EXPECT_EQ(d.parts.at(2).kind, PartKind::Endnote);
  EXPECT_EQ(d.parts.at(3).kind, PartKind::Endnote);
  EXPECT_EQ(d.parts.at(4).kind, PartKind::Endnote);
  for (size_t b : {0, 1}) {
    const Paragraph& p = *d.body[b]->para();
    EXPECT_EQ(ref_kind(p), NoteKind::Endnote);
    // Only the run holding the mark changes; its neighbours stay.
    ASSERT_EQ(p.runs.size(), 3u);
    EXPECT_EQ(run_style(p, 0), std::nullopt);
    EXPECT_EQ(run_style(p, 1), "EndnoteReference");
    EXPECT_EQ(run_style(p, 2), std::nullopt);
  }
  EXPECT_EQ(ref_kind(*d.parts.at(5).blocks[0]->para()), NoteKind::Endnote);
  // Endnote 4 and the references to it are untouched, and so are the blocks
  // without a converted reference: they stay shared with the copy.
  EXPECT_TRUE(Arc<Block>::ptr_eq(d.body[2], before.body[2]));
  EXPECT_TRUE(Arc<Block>::ptr_eq(d.body[3], before.body[3]));
  EXPECT_TRUE(Arc<Block>::ptr_eq(d.parts.at(4).blocks[0], before.parts.at(4).blocks[0]));
  EXPECT_FALSE(Arc<Block>::ptr_eq(d.body[0], before.body[0]));

  const Paragraph& two = *d.parts.at(2).blocks[0]->para();
  EXPECT_EQ(two.props->style, "EndnoteText");
  EXPECT_EQ(two.mark->style, "EndnoteReference");
  EXPECT_EQ(ref_kind(two), NoteKind::Endnote) << "a reference to endnote 4 is not converted";
  EXPECT_EQ(run_style(two, 0), "EndnoteReference");
  EXPECT_NE(two.rev, before.parts.at(2).blocks[0]->para()->rev);
  // Another letter case is another style id.
  EXPECT_EQ(d.parts.at(3).blocks[0]->para()->props->style, "footnotetext");
}

TEST(ConvertNotes, BothWaysSwapKinds) {
  Document d = with_notes();
  EXPECT_EQ(d.convert_notes(true, true), 3u);
  EXPECT_EQ(d.parts.at(2).kind, PartKind::Endnote);
  EXPECT_EQ(d.parts.at(4).kind, PartKind::Footnote);
  EXPECT_EQ(ref_kind(*d.body[2]->para()), NoteKind::Footnote);
  EXPECT_EQ(run_style(*d.body[2]->para(), 1), "FootnoteReference");
  const Paragraph& two = *d.parts.at(2).blocks[0]->para();
  EXPECT_EQ(ref_kind(two), NoteKind::Footnote);
  EXPECT_EQ(run_style(two, 0), "FootnoteReference");
  EXPECT_EQ(d.parts.at(4).blocks[0]->para()->props->style, "FootnoteText");
}

TEST(ConvertNotes, NothingToConvert) {
  Document d = with_notes();
  d.parts.erase(4);
  const Document before = d;
  EXPECT_EQ(d.convert_notes(false, true), 0u);
  EXPECT_EQ(d.convert_notes(false, false), 0u);
  EXPECT_EQ(d, before);
  EXPECT_TRUE(Arc<Block>::ptr_eq(d.body[0], before.body[0]));
}

TEST(ConvertNotes, ReferenceInsideTableAndRunsBeyondText) {
  Document d;
  Table t = Table::make(1, 1, 100);
  Paragraph p = referring(1, NoteKind::Footnote, "FootnoteReference");
  // Run lengths read from a file need not add up to the text.
  p.runs.push_back(doc::Run{UINT64_MAX, styled("FootnoteText")});
  t.rows[0].cells[0].blocks = {para_block(p)};
  d.body = {make_block(Block(std::move(t))), para_block(Paragraph())};
  d.parts[1] = Part{PartKind::Footnote, {para_block(Paragraph())}, TextBody{}};
  EXPECT_EQ(d.convert_notes(true, false), 1u);
  const Paragraph& q = *d.body[0]->table()->rows[0].cells[0].blocks[0]->para();
  EXPECT_EQ(ref_kind(q), NoteKind::Endnote);
  EXPECT_EQ(run_style(q, 1), "EndnoteReference");
  EXPECT_EQ(run_style(q, 3), "FootnoteText");
}

InlineObject box(uint32_t id) {
  InlineObject::Shape s;
  s.story = id;
  return InlineObject(std::move(s));
}

// A paragraph holding only the objects.
Arc<Block> notes_objects_para(std::vector<InlineObject> objects) {
  Paragraph p;
  for (InlineObject& o : objects) EXPECT_TRUE(p.insert_object(p.text.size(), std::move(o), CharProps{}));
  return para_block(std::move(p));
}

TEST(NotesInTextBox, WalksNestedBoxesWhereTheyStand) {
  Document d;
  d.parts[1] = Part{PartKind::TextBox,
                    {notes_objects_para({notes_ref(9, NoteKind::Footnote), box(2), notes_ref(12, NoteKind::Endnote)}),
                     notes_objects_para({notes_ref(9, NoteKind::Footnote), box(1)})},
                    TextBody{}};
  d.parts[2] = Part{PartKind::TextBox, {notes_objects_para({notes_ref(11, NoteKind::Endnote), box(3)})}, TextBody{}};
  d.parts[3] = Part{PartKind::Header, {notes_objects_para({notes_ref(13, NoteKind::Footnote)})}, TextBody{}};
  // The box showing itself again is not walked a second time; a note
  // referred to twice is listed twice.
  EXPECT_EQ(d.notes_in_text_box(1), (std::vector<uint32_t>{9, 11, 12, 9}));
  EXPECT_EQ(d.notes_in_text_box(2), (std::vector<uint32_t>{11}));
  EXPECT_TRUE(d.notes_in_text_box(3).empty());
  EXPECT_TRUE(d.notes_in_text_box(4).empty());
}

TEST(NotesInTextBox, BudgetLimitsDepth) {
  // Boxes 1 → 2 → … → 6, each with the note of its own id.
  Document d;
  for (uint32_t id = 1; id <= 6; ++id) {
    std::vector<InlineObject> objects{notes_ref(100 + id, NoteKind::Footnote)};
    if (id < 6) objects.push_back(box(id + 1));
    d.parts[id] = Part{PartKind::TextBox, {notes_objects_para(std::move(objects))}, TextBody{}};
  }
  EXPECT_EQ(d.notes_in_text_box(1), (std::vector<uint32_t>{101, 102, 103, 104}));
}

}  // namespace
}  // namespace brivel::doc
