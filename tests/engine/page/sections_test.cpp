// The caret's section in every kind of story, the section range, the
// command table's rows, and undo of every page command.
#include "page_support.h"

#include "doc/object/inline_object.h"
#include "engine/cmd/sections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using namespace page_test;

// Adds a story of one paragraph and returns the number by which headers, notes, comments and
// shapes refer to it. The part belongs to no section until something refers to it.
uint32_t add_part(Session& s, doc::PartKind kind) {
  doc::BlockList blocks;
  blocks.push_back(doc::para_block(doc::Paragraph::with_text("part", doc::CharProps{})));
  return MUST(s.doc.add_part(kind, std::move(blocks)));
}

// Ties the part named by the object to a section: the section that holds this body block is the
// one the part's caret should find.
void anchor(Session& s, uint32_t block, doc::InlineObject object) {
  MUST(s.doc.insert_object(doc::Pos::body(block, 1), std::move(object), doc::CharProps{}));
}

// Builds the position without looking anything up, so it can also point into a part that does not
// exist.
doc::Pos in_part(uint32_t part, uint32_t block = 0) { return doc::Pos{doc::StoryRef::part(part), doc::Path{block}, 0}; }

TEST(PageCaretSection, EveryStoryFindsTheSectionThatShowsIt) {
  // Three sections: blocks 0-1, 2-3 and 4-5.
  Session s = sectioned(6, {1, 3});
  const uint32_t header = add_part(s, doc::PartKind::Header);
  const uint32_t footer = add_part(s, doc::PartKind::Footer);
  const uint32_t unused = add_part(s, doc::PartKind::Header);
  const uint32_t note = add_part(s, doc::PartKind::Footnote);
  const uint32_t comment_part = add_part(s, doc::PartKind::Comment);
  const uint32_t box = add_part(s, doc::PartKind::TextBox);
  const uint32_t boxed_note = add_part(s, doc::PartKind::Endnote);
  // section_mut takes the index of a body block, not of a section: block 2 lies in the second
  // section. The last section then uses the same header, and the lookup is expected to give the
  // earlier of the two.
  s.doc.section_mut(2).headers.first = header;
  s.doc.last_section.headers.first = header;
  s.doc.last_section.footers.even = footer;
  anchor(s, 5, doc::obj::NoteRef{doc::NoteKind::Footnote, note, ""});
  doc::Comment comment;
  comment.part = comment_part;
  s.doc.comments[40] = comment;
  // A reply, anchored where the comment it answers is.
  const uint32_t reply_part = add_part(s, doc::PartKind::Comment);
  doc::Comment reply;
  // The reply gets no CommentStart of its own. It can be found only through its parent, comment
  // 40, whose anchor in block 3 lies in the second section.
  reply.part = reply_part;
  reply.parent = 40;
  s.doc.comments[41] = reply;
  anchor(s, 3, doc::obj::CommentStart{40});
  doc::obj::Shape shape;
  shape.story = box;
  anchor(s, 4, shape);
  // A note referred to from inside the text box.
  MUST(s.doc.insert_object(in_part(box), doc::obj::NoteRef{doc::NoteKind::Endnote, boxed_note, ""},
                           doc::CharProps{}));

  // Section 0 is also the answer when nothing can be found: a block beyond the body, a header that
  // is not in use, or a part that is gone.
  struct Case {
    const char* what;
    doc::Pos caret;
    size_t section;
  };
  const Case cases[] = {
      {"body block 0", doc::Pos::body(0, 0), 0},
      {"body block 3", doc::Pos::body(3, 0), 1},
      {"body block 5", doc::Pos::body(5, 0), 2},
      {"beyond the body", doc::Pos::body(99, 0), 0},
      // Block 0 of a header used by the second and third sections.
      {"header", in_part(header), 1},
      {"footer", in_part(footer), 2},
      {"header no section uses", in_part(unused), 0},
      {"footnote", in_part(note), 2},
      {"comment", in_part(comment_part), 1},
      {"reply", in_part(reply_part), 1},
      {"text box", in_part(box), 2},
      {"note in a text box", in_part(boxed_note), 2},
      {"part that is gone", in_part(999, 4), 0},
  };
  for (const Case& c : cases) {
    s.sel = Selection::caret(c.caret);
    // Asks for the section in three ways that must agree: from a position, from the session's
    // selection, and from the reply of the layout.section command.
    EXPECT_EQ(cmd::section_index_of(s.doc, c.caret), c.section) << c.what;
    EXPECT_EQ(cmd::sect(s), section(s, c.section)) << c.what;
    EXPECT_EQ(num(ok(s, "layout.section"), "pageW"), section(s, c.section).page_w) << c.what;
  }

  // A section command with the caret in the footer changes the footer's section.
  s.sel = Selection::caret(in_part(footer));
  ok(s, "layout.verticalAlign", R"({"value": "bottom"})");
  EXPECT_EQ(section(s, 2).valign, doc::VAlign::Bottom);
  EXPECT_EQ(section(s, 0).valign, doc::VAlign::Top);
  // And the table commands fit what they make to that section's width.
  s.doc.last_section.margin_left = 200;
  s.sel = Selection::caret(in_part(footer));
  EXPECT_EQ(cmd::text_width(s), 612 - 200 - 72);
}

TEST(PageCaretSection, SectionsWithoutBreaksAndOddSelections) {
  Session s = sectioned(3, {});
  // With no breaks the document has one section, held in last_section, and the command's reply is
  // the whole of it as JSON.
  EXPECT_EQ(ok(s, "layout.section"), json::to_value(s.doc.last_section));
  s.sel = Selection::caret(doc::Pos::body(2, 0));
  ok(s, "layout.sectionRtl", R"({"value": true})");
  EXPECT_TRUE(s.doc.last_section.rtl);

  // A range whose end comes before its start changes nothing.
  Session u = sectioned(6, {1, 3});
  const uint32_t header = add_part(u, doc::PartKind::Header);
  // The anchor is in the third section. The focus is in a header that no section uses, so it
  // counts as section 0, which puts the end before the start.
  u.sel = Selection{doc::Pos::body(4, 0), in_part(header)};
  EXPECT_FALSE(cmd::section_range(u));
  const std::string before = doc_json(u.doc);
  // The command still succeeds. Its reply describes the caret's section, the first, whose page is
  // 600 wide.
  const json::Value r = ok(u, "layout.verticalAlign", R"({"value": "center"})");
  EXPECT_EQ(doc_json(u.doc), before);
  EXPECT_EQ(num(r, "pageW"), 600);
}

TEST(PageCommands, TableRowsInOrder) {
  const Registry registry = cmd::registry();
  std::vector<std::string> ids;
  for (const CommandSpec& spec : registry.specs()) {
    if (spec.id.starts_with("layout.")) {
      ids.emplace_back(spec.id);
      // These two ids are the only layout rows expected not to change the document.
      EXPECT_EQ(spec.mutates, spec.id != "layout.section" && spec.id != "layout.manualHyphenation") << spec.id;
      EXPECT_TRUE(spec.shortcut.empty()) << spec.id;
    }
  }
  // Pins the whole order, so a new layout command needs its place in this list too.
  EXPECT_EQ(ids, (std::vector<std::string>{"layout.margins", "layout.orientation", "layout.size", "layout.columns",
                                           "layout.break", "layout.lineNumbers", "layout.hyphenation",
                                           "layout.manualHyphenation", "layout.pageSetup",
                                           "layout.verticalAlign", "layout.sectionRtl", "layout.textDirection",
                                           "layout.differentFirstPage",
                                           "layout.differentOddEven", "layout.pageNumberFormat",
                                           "layout.documentGrid", "layout.section",
                                           // The tools module's Link to Previous comes later.
                                           "layout.linkToPrevious"}));
  // The page rows come right before the table rows.
  const CommandSpec* last = nullptr;
  // Walks all rows, not just the layout ones, so `last` is the row directly before the first table
  // command and a row slipped in between fails the check. It stays null if the table command comes
  // first.
  for (const CommandSpec& spec : registry.specs()) {
    if (spec.id == "table.insertRowAbove") break;
    last = &spec;
  }
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->id, "layout.section");
  const CommandSpec* margins = registry.get("layout.margins");
  ASSERT_NE(margins, nullptr);
  EXPECT_EQ(margins->label, "Margins");
  EXPECT_EQ(margins->location, "Layout › Page Setup");
  EXPECT_EQ(registry.get("layout.pageNumberFormat")->location, "Insert › Header & Footer › Page Number");
  EXPECT_EQ(registry.get("layout.differentOddEven")->label, "Different Odd & Even Pages");
}

TEST(PageCommands, UndoGivesTheDocumentBackByteForByte) {
  // Each row must change the document prepared below, or the check for a difference fails.
  const std::pair<const char*, const char*> runs[] = {
      {"layout.margins", R"({"preset": "mirrored"})"},
      {"layout.orientation", "{}"},
      {"layout.size", R"({"name": "A3"})"},
      {"layout.columns", R"({"count": 2, "apply": "forward"})"},
      {"layout.columns", R"({"preset": "right", "apply": "document"})"},
      {"layout.break", "{}"},
      {"layout.break", R"({"kind": "oddPage"})"},
      {"layout.lineNumbers", R"({"countBy": 5})"},
      {"layout.pageSetup", R"({"section": {"pageW": 500, "lineNumbers": null}})"},
      {"layout.verticalAlign", R"({"value": "center"})"},
      {"layout.sectionRtl", "{}"},
      {"layout.textDirection", "{}"},
      {"layout.textDirection", R"({"value": "btLr"})"},
      {"layout.differentFirstPage", "{}"},
      {"layout.differentOddEven", "{}"},
      {"layout.pageNumberFormat", R"({"format": "upperRoman", "start": 1})"},
      {"layout.documentGrid", R"({"linesPerPage": 30, "type": "lines"})"},
  };
  for (const auto& [id, p] : runs) {
    // A new session for each row, so that one undo has to take back exactly one command.
    Session s = sectioned(6, {1, 3});
    s.doc.section_mut(0).line_numbers = doc::LineNumbering{};
    // Reaches from the first section into the third, so commands that work on a range have three
    // sections to restore.
    s.sel = Selection{doc::Pos::body(1, 1), doc::Pos::body(4, 1)};
    const std::string before = doc_json(s.doc);
    ok(s, id, p);
    // Without this check a command that does nothing would pass the undo check too.
    EXPECT_NE(doc_json(s.doc), before) << id << " " << p;
    ASSERT_TRUE(s.undo()) << id;
    EXPECT_EQ(doc_json(s.doc), before) << id << " " << p;
  }
  Session s = sectioned(6, {1, 3});
  const size_t steps = s.undo_stack.size();
  ok(s, "layout.section");
  // Without parameters the document grid command leaves no undo step, although its row is marked
  // as changing the document.
  ok(s, "layout.documentGrid");
  EXPECT_EQ(s.undo_stack.size(), steps);
}

}  // namespace
}  // namespace brivel::engine
