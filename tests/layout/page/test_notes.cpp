// Footnotes and endnotes: numbering by section options and pages, the
// footnotes of tables and text boxes, nothing of a note lost over pages,
// and endnotes set after the text.

#include "layout/page/notes.h"

#include "box_fixture.h"

#include "layout/page/decor.h"

#include "doc/object/inline_object.h"
#include "doc/section/section_props.h"
#include "doc/table/table.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace brivel::layout::page {
namespace {


// A document of `sections` sections, each a paragraph citing a new
// footnote and one citing a new endnote, sections ending at every second
// block. Returns the note ids in citing order.
struct Cited {
  doc::Document d;
  std::vector<uint32_t> foot, end;
};
// Every paragraph cites both a footnote and an endnote, so foot[k] and end[k] are the notes cited
// by body block k. cited(2) gives blocks 0 to 3 and four notes of each kind.
Cited cited(size_t sections, size_t per_section = 2) {
  Cited c;
  c.d.body.clear();
  for (size_t s = 0; s < sections; ++s) {
    for (size_t k = 0; k < per_section; ++k) {
      const uint32_t f = *c.d.add_part(doc::PartKind::Footnote, test::line_blocks(1, "foot"));
      const uint32_t e = *c.d.add_part(doc::PartKind::Endnote, test::line_blocks(1, "end"));
      c.foot.push_back(f);
      c.end.push_back(e);
      doc::Paragraph p = test::citing(f);
      EXPECT_TRUE(p.insert_object(0, doc::InlineObject(doc::obj::NoteRef{doc::NoteKind::Endnote, e, {}}), {}));
      c.d.body.push_back(doc::para_block(std::move(p)));
    }
    // A section's properties sit on its last paragraph, except for the final section, whose
    // properties are the document's last_section. In cited(2), block 1 ends the first section and
    // blocks 2 and 3 belong to last_section.
    if (s + 1 < sections) c.d.body[c.d.body.size() - 1].make_mut().para()->section = doc::SectionProps{};
  }
  return c;
}

// Gives the numbers in the order of `ids`. A note without a number yields 0, so a missing note
// fails the comparison instead of throwing from at().
std::vector<uint32_t> numbers_of(const fields::NoteNums& nums, const std::vector<uint32_t>& ids) {
  std::vector<uint32_t> out;
  for (uint32_t id : ids) out.push_back(nums.contains(id) ? nums.at(id).number : 0);
  return out;
}

TEST(NoteNumbering, RestartRules) {
  struct Case {
    const char* name;
    doc::NoteRestart restart;
    std::map<uint32_t, uint64_t> pages;  // by citing position, mapped to ids below
    std::vector<uint32_t> want;
  };
  // In the last row the note at position 1 has no page: it counts on from the note before it and
  // gets 2. Position 2 is on page 1, a new page, so it starts again at 1.
  const Case cases[] = {
      {"continuous", doc::NoteRestart::Continuous, {}, {1, 2, 3, 4}},
      {"each section", doc::NoteRestart::EachSect, {}, {1, 2, 1, 2}},
      {"each page without a page map", doc::NoteRestart::EachPage, {}, {1, 2, 3, 4}},
      {"each page with a page map", doc::NoteRestart::EachPage, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}, {1, 2, 1, 2}},
      {"each page, a note not in the map goes on", doc::NoteRestart::EachPage, {{0, 0}, {2, 1}, {3, 1}}, {1, 2, 1, 2}},
  };
  for (const Case& c : cases) {
    Cited doc = cited(2);
    doc.d.settings.footnote_pr.num_restart = c.restart;
    std::map<uint32_t, uint64_t> pages;
    // The note ids exist once the document is built, so the case's positions are turned into ids
    // here. Position 2 becomes the id of the third footnote.
    for (const auto& [k, p] : c.pages) pages[doc.foot[k]] = p;
    const auto sections = doc.d.sections();
    std::vector<size_t> last;
    for (const auto& [l, props] : sections) last.push_back(l);
    const fields::NoteNums nums = number_notes(doc.d, last, note_options_of(doc.d, sections), false, pages);
    EXPECT_EQ(numbers_of(nums, doc.foot), c.want) << c.name;
    // Endnotes count on by themselves, continuously by default.
    EXPECT_EQ(numbers_of(nums, doc.end), (std::vector<uint32_t>{1, 2, 3, 4})) << c.name;
    // Sections count from 0 and ordinals from 1. foot[2] is the first note of the second section.
    // end[3] is the eighth note cited but the fourth endnote, so its ordinal is 4.
    EXPECT_EQ(nums.at(doc.foot[2]).section, 1u) << c.name;
    EXPECT_EQ(nums.at(doc.end[3]).ordinal, 4u) << c.name;
  }
}

// A second section's own start and format; hidden text keeps its note
// numbered, deleted text the view hides does not.
TEST(NoteNumbering, SectionOptionsHiddenAndDeletedText) {
  Cited doc = cited(2, 1);
  doc::SectionProps& first = *doc.d.body[0].make_mut().para()->section;
  (void)first;
  // These options belong to the second section, which holds foot[1]. Its restart makes the count
  // begin at its own start, 5; going on from the first section would give 2.
  doc.d.last_section.footnote_pr.num_restart = doc::NoteRestart::EachSect;
  doc.d.last_section.footnote_pr.num_start = 5;
  doc.d.last_section.footnote_pr.num_fmt = doc::NumFormat::LowerRoman;
  const auto sections = doc.d.sections();
  const std::vector<size_t> last{sections[0].first, sections[1].first};
  fields::NoteNums nums = number_notes(doc.d, last, note_options_of(doc.d, sections), false, {});
  EXPECT_EQ(nums.at(doc.foot[1]).number, 5u);
  EXPECT_EQ(nums.at(doc.foot[1]).format, doc::NumFormat::LowerRoman);

  for (const bool deleted : {false, true}) {
    doc::Document d;
    d.body.clear();
    const uint32_t hidden_id = *d.add_part(doc::PartKind::Footnote, test::line_blocks(1));
    const uint32_t after = *d.add_part(doc::PartKind::Footnote, test::line_blocks(1));
    doc::CharProps props;
    if (deleted) props.del = 1;
    else props.hidden = true;
    // The reference goes in after the "x" with the same properties, so it carries the hidden or
    // deleted mark itself.
    doc::Paragraph p = doc::Paragraph::with_text("x", props);
    ASSERT_TRUE(p.insert_object(1, doc::InlineObject(doc::obj::NoteRef{doc::NoteKind::Footnote, hidden_id, {}}), props));
    d.body.push_back(doc::para_block(std::move(p)));
    d.body.push_back(doc::para_block(test::citing(after)));
    const auto s = d.sections();
    // The flag `true` hides deleted text. The hidden reference still takes 1 and the next note
    // gets 2; the deleted one gets no number and the next note gets 1.
    nums = number_notes(d, {s[0].first}, note_options_of(d, s), true, {});
    EXPECT_EQ(nums.contains(hidden_id), !deleted);
    EXPECT_EQ(nums.at(after).number, deleted ? 1u : 2u);
  }
}

// The notes a pass numbers with the references remembered from the pass
// before equal the notes numbered afresh, after each of a series of edits;
// when nothing they depend on changed, the very same notes come back.
TEST(NoteNumbering, RememberedReferencesNumberAsAFreshWalk) {
  // Six citing paragraphs at first. After the insertions below, the citing ones alternate with
  // plain ones, and the table then goes in at block 4, so block 2 cites foot[1] and block 5 cites
  // foot[2].
  Cited doc = cited(3);
  doc::Document& d = doc.d;
  // Plain paragraphs between the citing ones, and a table citing a note.
  for (size_t k = 0; k < 6; ++k)
    d.body.insert(d.body.begin() + static_cast<std::ptrdiff_t>(2 * k + 1), doc::para_block(doc::Paragraph::with_text("plain", {})));
  doc::Table table = doc::Table::make(1, 2, 200);
  const uint32_t in_table = *d.add_part(doc::PartKind::Footnote, test::line_blocks(1, "table"));
  table.rows[0].cells[1].blocks = {doc::para_block(test::citing(in_table))};
  d.body.insert(d.body.begin() + 4, doc::make_block(doc::Block(std::move(table))));
  const uint32_t spare = *d.add_part(doc::PartKind::Footnote, test::line_blocks(1, "spare"));

  // Puts a footnote reference at the start of a paragraph. Edits in this test that change a
  // paragraph's text or objects in place also give it a new `rev`; the step that moves a section
  // break changes neither and leaves `rev` alone.
  const auto cite_at = [&](size_t block, uint32_t id, doc::CharProps props) {
    doc::Paragraph& p = *d.body[block].make_mut().para();
    ASSERT_TRUE(p.insert_object(0, doc::InlineObject(doc::obj::NoteRef{doc::NoteKind::Footnote, id, {}}), props));
    p.rev = doc::para::next_rev();
  };
  // Finds the first paragraph without objects, skipping the table, whose para() is null. With none
  // left it returns the body's size, which is no block index for cite_at.
  const auto plain_at = [&]() {
    for (size_t b = 0; b < d.body.size(); ++b)
      if (const doc::Paragraph* p = d.body[b]->para(); p != nullptr && p->objects.empty()) return b;
    return d.body.size();
  };
  struct Step {
    const char* name;
    std::function<void(bool& hide, std::map<uint32_t, uint64_t>& pages)> edit;
    // Means the same object, compared by pointer, and not just equal numbers.
    bool same;  // the notes before come back
  };
  // The steps build on each other: each edits the document, flag and page map as the earlier ones
  // left them, so the block indices inside them depend on this order.
  const std::vector<Step> steps = {
      {"nothing changed", [](bool&, auto&) {}, true},
      {"text typed beside a reference",
       [&](bool&, auto&) {
         // The text goes in at the end, behind the references. The paragraph's revision changes,
         // but what it cites and in which order does not, so the notes before are expected back.
         doc::Paragraph& p = *d.body[0].make_mut().para();
         ASSERT_TRUE(p.insert_text(p.text.size(), "typed", {}));
         p.rev = doc::para::next_rev();
       },
       true},
      {"a plain paragraph typed into", [&](bool&, auto&) {
         doc::Paragraph& p = *d.body[1].make_mut().para();
         ASSERT_TRUE(p.insert_text(0, "x", {}));
         p.rev = doc::para::next_rev();
       }, true},
      {"a paragraph without objects cites a note", [&](bool&, auto&) { cite_at(plain_at(), spare, {}); }, false},
      {"a citing paragraph removed", [&](bool&, auto&) { d.body.erase(d.body.begin()); }, false},
      {"a paragraph inserted before the rest (every block moves, no section changes)",
       [&](bool&, auto&) { d.body.insert(d.body.begin(), doc::para_block(doc::Paragraph::with_text("new", {}))); },
       true},
      {"a reference in deleted text",
       [&](bool&, auto&) {
         // foot[0] lost its citation when the first paragraph was erased. It is cited again here,
         // in the plain paragraph just inserted at block 0, and counts until the next step hides
         // deleted text.
         doc::CharProps deleted;
         deleted.del = 1;
         cite_at(0, doc.foot[0], deleted);
       },
       false},
      {"the view hides deleted text", [&](bool& hide, auto&) { hide = true; }, false},
      {"numbering restarts in each section",
       [&](bool&, auto&) { d.settings.footnote_pr.num_restart = doc::NoteRestart::EachSect; }, false},
      {"a section break moves before a citing paragraph",
       [&](bool&, auto&) {
         // Looks for a citing paragraph that ends a section and follows a paragraph that ends
         // none. That is block 2: the break moves to block 1, and foot[1] becomes the first note
         // of the second section. As numbering now restarts there, its number goes from 2 to 1.
         for (size_t b = 1; b < d.body.size(); ++b) {
           const doc::Paragraph* p = d.body[b]->para();
           if (p == nullptr || !p->section || p->objects.empty() || d.body[b - 1]->para() == nullptr) continue;
           if (d.body[b - 1]->para()->section) continue;
           // Copied first, because `p` points into the block changed on the next line, where the
           // section is cleared.
           const doc::SectionProps props = *p->section;
           d.body[b].make_mut().para()->section.reset();
           d.body[b - 1].make_mut().para()->section = props;
           return;
         }
         FAIL() << "no section ends in a citing paragraph";
       },
       false},
      {"footnotes restart on each page, with a page map",
       [&](bool&, std::map<uint32_t, uint64_t>& pages) {
         d.settings.footnote_pr.num_restart = doc::NoteRestart::EachPage;
         // Integer division puts foot[0] to foot[2] on page 0 and foot[3] to foot[5] on page 1.
         // The table's note and the spare one stay out of the map.
         for (size_t k = 0; k < doc.foot.size(); ++k) pages[doc.foot[k]] = k / 3;
       },
       false},
      {"a note becomes an endnote",
       [&](bool&, auto&) {
         // Block 2 cites foot[1] and end[1]. Only the kind of the reference changes, the part
         // stays a footnote part, so the numbering has to go by the reference.
         doc::Paragraph& p = *d.body[2].make_mut().para();
         for (doc::InlineObject& o : p.objects)
           if (auto* ref = std::get_if<doc::obj::NoteRef>(&o.value)) ref->kind = doc::NoteKind::Endnote;
         p.rev = doc::para::next_rev();
       },
       false},
  };
  // One cache serves all the steps; a new one for each would have no references remembered from
  // the pass before.
  LayoutCache cache;
  bool hide = false;
  std::map<uint32_t, uint64_t> pages;
  // Holding the earlier notes keeps them alive, so new notes cannot be given the same address and
  // pass for the old ones in the pointer comparison.
  std::shared_ptr<const PassNotes> before;
  for (const Step& step : steps) {
    step.edit(hide, pages);
    // A failed ASSERT inside an edit returns from that lambda alone, so the test has to stop here
    // itself.
    if (HasFatalFailure()) return;
    cache.begin_pass(fingerprint_of(d, {}));
    const auto sections = d.sections();
    std::vector<size_t> last;
    for (const auto& [l, props] : sections) last.push_back(l);
    const auto options = note_options_of(d, sections);
    const std::shared_ptr<const PassNotes> notes = pass_notes(d, cache, last, options, hide, pages);
    const fields::NoteNums fresh = number_notes(d, last, options, hide, pages);
    ASSERT_TRUE(notes && notes->numbers) << step.name;
    EXPECT_EQ(*notes->numbers, fresh) << step.name;
    EXPECT_EQ(notes->endnotes, endnote_queue(d, fresh)) << step.name;
    if (before) {
      EXPECT_EQ(notes == before, step.same) << step.name;
    }
    before = notes;
  }
}

// Every cited footnote's text appears exactly once over the pages, split
// notes included; a note cited in a table row takes room on its page.
TEST(Footnotes, NothingLostAndTablesReserve) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  doc::Document d;
  d.body.clear();
  std::vector<uint32_t> ids;
  // Footnote i has 8 + 7i lines of text, from 8 for the first to 43 for the last, with five plain
  // lines before each citing paragraph.
  for (int i = 0; i < 6; ++i) {
    std::string text;
    for (int k = 0; k < 8 + 7 * i; ++k) text += "note line\n";
    ids.push_back(*d.add_part(doc::PartKind::Footnote, test::line_blocks(1, text)));
    for (int k = 0; k < 5; ++k) d.body.push_back(doc::para_block(test::line()));
    d.body.push_back(doc::para_block(test::citing(ids.back())));
  }
  const DocLayout l = test::lay_out(d);
  // Counts the lines shown per note over the whole layout, so a line lost or shown twice at a page
  // break changes the sum.
  const auto shown = test::part_lines(l);
  for (size_t i = 0; i < ids.size(); ++i) {
    ASSERT_TRUE(shown.contains(ids[i])) << i;
    EXPECT_EQ(shown.at(ids[i]), 8 + 7 * i + 1) << i;  // its lines and the empty last one
  }

  // A footnote cited in a table cell: the page's text stops above it.
  doc::Document t;
  t.body.clear();
  std::string text;
  for (int k = 0; k < 10; ++k) text += "note\n";
  const uint32_t id = *t.add_part(doc::PartKind::Footnote, test::line_blocks(1, text));
  doc::Table table;
  table.grid = {200};
  doc::Row row;
  doc::Cell cell;
  cell.blocks.push_back(doc::para_block(test::citing(id)));
  row.cells.push_back(std::move(cell));
  table.rows.push_back(std::move(row));
  t.body.push_back(doc::make_block(doc::Block(std::move(table))));
  // 40 lines of 20 pt need 800 pt, more than the 648 pt of a page's body, so the text would reach
  // the bottom of page 1 if the note took no room.
  for (int k = 0; k < 40; ++k) t.body.push_back(doc::para_block(test::line()));
  const DocLayout tl = test::lay_out(t);
  ASSERT_GE(tl.pages.size(), 2u);
  // Both start at values that any piece replaces. With no note on page 1, note_top stays at 1e9
  // and the check against 720, the bottom of the body, fails.
  float lowest_body = 0, note_top = 1e9f;
  for (const Placed& p : tl.pages[0].items) {
    const auto* piece = std::get_if<Lines>(&p.item);
    if (piece == nullptr) continue;
    if (piece->story.is_body()) lowest_body = std::max(lowest_body, v_span(p).second);
    else note_top = std::min(note_top, v_span(p).first);
  }
  EXPECT_LT(note_top, 720.0f);
  EXPECT_LE(lowest_body, note_top - 12);  // the note and its 12 pt separator
}

// A footnote cited inside a text box goes to the page of the box's anchor.
TEST(Footnotes, CitedInATextBox) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  doc::Document d;
  d.body.clear();
  const uint32_t note = *d.add_part(doc::PartKind::Footnote, test::line_blocks(1, "boxed note"));
  doc::BlockList inside;
  inside.push_back(doc::para_block(test::citing(note)));
  // The citation is two steps from the body: the body paragraph anchors a shape, the shape names
  // this story, and the story's paragraph cites the note.
  const uint32_t box = *d.add_part(doc::PartKind::TextBox, std::move(inside));
  // These fill page 1 and run on to page 2, so the anchor after them stands on page 2.
  for (int k = 0; k < 40; ++k) d.body.push_back(doc::para_block(test::line()));
  doc::obj::Shape shape;
  shape.w = 100;
  shape.h = 15;
  shape.story = box;
  doc::Paragraph anchor = test::line("anchor");
  ASSERT_TRUE(anchor.insert_object(0, doc::InlineObject(shape), {}));
  d.body.push_back(doc::para_block(std::move(anchor)));
  const DocLayout l = test::lay_out(d);
  ASSERT_EQ(l.pages.size(), 2u);
  bool on_second = false;
  for (const Placed& p : l.pages[1].items)
    if (const auto* piece = std::get_if<Lines>(&p.item); piece && piece->story == doc::StoryRef::part(note))
      on_second = true;
  EXPECT_TRUE(on_second);
}

// Endnotes set after the text: the plain separator, splitting and going on
// in the next column or page.
TEST(Endnotes, PlacedAfterTheText) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  struct Case {
    const char* name;
    int note_lines;
    uint32_t columns;
    float cursor;
    size_t want_pages;
    size_t want_column;
  };
  // From a cursor of 400 the notes start at 420, which leaves 300 pt down to 720, or about 15
  // lines of 20 pt. The other 25 or so need 500 pt and fit in one more column: on a new page with
  // one column, on the same page with two.
  const Case cases[] = {
      {"fits under the text", 3, 1, 100, 1, 0},
      {"split and continued on a new page", 40, 1, 400, 2, 0},
      {"fills the next column first", 40, 2, 400, 1, 1},
  };
  for (const Case& c : cases) {
    doc::Document d;
    std::string text;
    for (int k = 0; k < c.note_lines - 1; ++k) text += "end note\n";
    // The last line is added without a line break, so the note has exactly note_lines lines and no
    // empty one at its end.
    const uint32_t id = *d.add_part(doc::PartKind::Endnote, test::line_blocks(1, text + "end note"));
    doc::SectionProps props;
    props.columns.count = c.columns;
    PageBuilder b(props);
    b.new_page(0, 72);
    b.cursor = c.cursor;
    test::CtxFor ctx(d);
    place_endnotes(ctx.ctx, b, {id, 999}, 0);  // 999 names no part: skipped
    EXPECT_EQ(b.pages.size(), c.want_pages) << c.name;
    EXPECT_EQ(b.column, c.want_column) << c.name;
    const auto& first = b.pages[0].items;
    ASSERT_FALSE(first.empty()) << c.name;
    // The separator is placed ahead of the notes, so it is the page's first item. With the cursor
    // at 100 the rule is at 112 and the first note line at 120.
    const auto* rule = std::get_if<Rule>(&first[0].item);
    ASSERT_NE(rule, nullptr) << c.name;
    EXPECT_FLOAT_EQ(rule->y0, c.cursor + 12) << c.name;
    EXPECT_FLOAT_EQ(rule->x1 - rule->x0, 144) << c.name;
    EXPECT_FLOAT_EQ(rule->border.width, 0.5f) << c.name;
    uint64_t shown = 0;
    float first_top = -1;
    for (const Page& page : b.pages)
      for (const Placed& p : page.items)
        if (const auto* piece = std::get_if<Lines>(&p.item)) {
          if (first_top < 0) first_top = piece->origin.y;
          // A split note has several pieces; their line ranges must add up to the whole note.
          shown += piece->end_line - piece->first_line;
        }
    EXPECT_EQ(shown, uint64_t(c.note_lines)) << c.name;
    EXPECT_FLOAT_EQ(first_top, c.cursor + 20) << c.name;
  }

  // Nothing in the continuous views.
  doc::Document d;
  const uint32_t id = *d.add_part(doc::PartKind::Endnote, test::line_blocks(1));
  doc::SectionProps props;
  PageBuilder b(props);
  // The endnote is a real part and would be placed on an ordinary page; `endless` is what leaves
  // this one empty.
  b.endless = true;
  b.new_page(0, 18);
  test::CtxFor ctx(d);
  place_endnotes(ctx.ctx, b, {id}, 0);
  EXPECT_TRUE(b.pages[0].items.empty());
}

// Endnotes of a section that sets them at its end follow its text; the
// others wait for the end of the document.
TEST(Endnotes, SectionAndDocumentEnd) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  Cited doc = cited(2, 1);
  doc::SectionProps first;
  first.endnote_pr.pos = doc::NotePos::SectEnd;
  // Block 0 ends the first section, so this replaces that section's properties. end[0] then
  // belongs on page 1 under its text, while end[1], cited in the last section, comes on page 2.
  doc.d.body[0].make_mut().para()->section = first;
  const DocLayout l = test::lay_out(doc.d);
  ASSERT_EQ(l.pages.size(), 2u);
  const auto on = [&](size_t page, uint32_t id) {
    for (const Placed& p : l.pages[page].items)
      if (const auto* piece = std::get_if<Lines>(&p.item); piece && piece->story == doc::StoryRef::part(id))
        return true;
    return false;
  };
  EXPECT_TRUE(on(0, doc.end[0]));
  EXPECT_FALSE(on(0, doc.end[1]));
  EXPECT_TRUE(on(1, doc.end[1]));
}

// The note separator stories: a rule across the separator mark of a
// top-level paragraph; none for other markup.
TEST(NoteSeparators, RuleAcrossTheMark) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  struct Case {
    const char* name;
    const char* format;
    const char* xml;
    size_t rules;
  };
  // The mark has to be alone in its run and in docx markup: text beside it, or the same markup
  // under another format, gives no rule.
  const Case cases[] = {
      {"separator", "docx", "<w:r><w:separator/></w:r>", 1},
      {"continuation", "docx", "<w:r><w:continuationSeparator/></w:r>", 1},
      {"other markup", "docx", "<w:r><w:separator/><w:t>x</w:t></w:r>", 0},
      {"other format", "odt", "<w:r><w:separator/></w:r>", 0},
  };
  for (const Case& c : cases) {
    doc::Document d;
    doc::Paragraph p = test::line("");
    ASSERT_TRUE(p.insert_object(0, doc::InlineObject(doc::obj::Opaque{c.format, c.xml, ""}), {}));
    doc::BlockList blocks;
    blocks.push_back(doc::para_block(std::move(p)));
    test::CtxFor ctx(d);
    const NoteSep sep = sep_box(ctx.ctx, blocks, 400);
    std::vector<Rule> rules;
    for (const Placed& item : sep.items)
      if (const auto* r = std::get_if<Rule>(&item.item)) rules.push_back(*r);
    ASSERT_EQ(rules.size(), c.rules) << c.name;
    // Checked before the rules are: a paragraph whose markup gives no rule still takes its 20 pt
    // line.
    EXPECT_FLOAT_EQ(sep.height, 20) << c.name;
    if (rules.empty()) continue;
    EXPECT_FLOAT_EQ(rules[0].y0, 10) << c.name;  // halfway down its 20 pt line
    EXPECT_FLOAT_EQ(rules[0].border.width, 0.5f) << c.name;
    EXPECT_GT(rules[0].x1 - rules[0].x0, 0) << c.name;
  }
}

}  // namespace
}  // namespace brivel::layout::page
