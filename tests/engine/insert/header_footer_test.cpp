// Headers, footers and page numbers through Session::run: the part of the
// caret's section made on demand, texts and designs, the caret moved in and
// out, references removed from every section, and the page-number lines.

#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/style/style_sheet.h"
#include "doc/table/table.h"
#include "engine/cmd/positions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine {
namespace {

using doc::Pos;
using namespace cmd_test;

// The character that stands in a paragraph's text for an inline object. It is three bytes long, so
// each field moves the offsets behind it by three.
constexpr std::string_view ANCHOR = "\xEF\xBF\xBC";

// Uses EXPECT because ASSERT can only leave a function that returns void. After a failure the
// caller gets an empty value, which story_of turns into 0.
json::Value ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  EXPECT_TRUE(r.has_value()) << id << " " << p << ": " << (r ? "" : r.error().to_string());
  return r ? *r : json::Value();
}

// Gives 0 when the result has no `story` or when it is not an unsigned number. The parts made in
// these tests are numbered from 1, so 0 stands for none.
uint32_t story_of(const json::Value& r) {
  const json::Value* id = r.get("story");
  return id && id->as_u64() ? static_cast<uint32_t>(*id->as_u64()) : 0;
}

// The pointers lead into the session's document, so fetch them again after a command that changes
// the part. The callers dereference them unchecked, which needs a part made of paragraphs alone.
std::vector<const doc::Paragraph*> paras(const Session& s, uint32_t id) {
  std::vector<const doc::Paragraph*> out;
  for (const auto& block : s.doc.parts.at(id).blocks) out.push_back(block->para());
  return out;
}

// A dash stands for a paragraph without a style of its own, so a missing style shows up as a plain
// difference in text.
std::string style_of(const doc::Paragraph& p) { return p.props->style.value_or(std::string("-")); }

// No alignment and an explicit Left are kept apart, as "-" and "left", because the designs differ
// in just that.
std::string align_of(const doc::Paragraph& p) {
  if (!p.props->align) return "-";
  switch (*p.props->align) {
    case doc::Align::Left: return "left";
    case doc::Align::Center: return "center";
    case doc::Align::Right: return "right";
    default: return "other";
  }
}

// The instructions of the paragraph's fields, in order.
std::vector<std::string> fields_of(const doc::Paragraph& p) {
  // Each entry is the instruction, an equals sign and the result, as in "PAGE=1", so one
  // comparison covers both. Objects that are not fields are passed over.
  std::vector<std::string> out;
  for (const doc::InlineObject& o : p.objects) {
    if (const auto* f = o.as<doc::InlineObject::Field>()) out.push_back(f->instr + "=" + f->result);
  }
  return out;
}

// A session of two sections: "one" ends the first, "two" is in the last.
Session two_sections() {
  Session s = real_session({"one", "two"});
  // Section properties on a paragraph end a section there. The text behind it belongs to the
  // document's last_section, which is stored apart from the blocks.
  s.doc.body[0].make_mut().para()->section = doc::SectionProps();
  return s;
}

TEST(InsertHeader, MadeOnDemandForTheCaretsSectionAndFoundAgain) {
  Session s = real_session({"body text"});
  s.sel = Selection::caret(Pos::body(0, 4));
  const json::Value r = ok(s, "insert.header");
  // The first part made in a document without parts gets the id 1.
  EXPECT_EQ(r.to_compact(), R"({"story":1})");
  ASSERT_TRUE(s.doc.parts.contains(1));
  EXPECT_EQ(s.doc.parts.at(1).kind, doc::PartKind::Header);
  const auto made = paras(s, 1);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->text, "");
  EXPECT_EQ(style_of(*made[0]), "Header");
  EXPECT_EQ(s.doc.last_section.headers.default_, 1u);
  // Only the default reference is set; making a header must not switch on one for the first page.
  EXPECT_FALSE(s.doc.last_section.headers.first);
  // The command also takes the caret along, to the start of the new part.
  EXPECT_EQ(s.sel, Selection::caret(s.doc.start_of(doc::StoryRef::part(1))));

  // Found again, content kept.
  ok(s, "insert.header", R"({"text": "kept"})");
  // An array has no keys and so counts as no parameters at all. Without a text or a preset the
  // header already there is left as it is.
  ok(s, "insert.header", "[]");
  EXPECT_EQ(ok(s, "insert.header").to_compact(), R"({"story":1})");
  EXPECT_EQ(paras(s, 1)[0]->text, "kept");
  EXPECT_EQ(s.doc.parts.size(), 1u);

  // A reference to a part that is gone gets a new part.
  s.doc.last_section.footers.default_ = 7;
  // The reference names part 7, which does not exist. The new part gets the next id, 2, and the
  // reference is changed to match; the 7 is not taken over as an id.
  const uint32_t footer = story_of(ok(s, "insert.footer"));
  EXPECT_EQ(footer, 2u);
  EXPECT_EQ(s.doc.last_section.footers.default_, 2u);
  EXPECT_EQ(s.doc.parts.at(2).kind, doc::PartKind::Footer);
  EXPECT_EQ(style_of(*paras(s, 2)[0]), "Footer");
}

TEST(InsertHeader, AStyleTheDocumentLacksIsCopiedIn) {
  for (const std::string_view id : {"insert.header", "insert.footer", "insert.pageNumber", "insert.coverPage"}) {
    Session s = real_session({"body"});
    // With the style sheet emptied, a style found afterwards can only have been brought in by the
    // command.
    s.doc.styles.make_mut().styles.clear();
    ok(s, id);
    if (id == "insert.coverPage") {
      EXPECT_TRUE(s.doc.styles->get("Title"));
      EXPECT_TRUE(s.doc.styles->get("Subtitle"));
    } else {
      // The page number falls under Footer too, because without a position it goes to the bottom
      // of the page.
      EXPECT_TRUE(s.doc.styles->get(id == "insert.header" ? "Header" : "Footer")) << id;
    }
  }
}

TEST(InsertHeader, TextsSplitAtEveryLineFeed) {
  const struct {
    std::string_view text;
    // The expected paragraphs: n line feeds give n + 1 of them. "a\nb\n" has two and makes three,
    // the last one empty, and an empty text still makes one.
    std::vector<std::string> expected;
  } cases[] = {
      {"a\nb\n", {"a", "b", ""}},
      {"", {""}},
      {"\n", {"", ""}},
      {"one line", {"one line"}},
      {"x\xEF\xBF\xBCy", {"xy"}},
  };
  for (const auto& c : cases) {
    for (const bool header : {true, false}) {
      Session s = real_session({"body"});
      // Building the parameters as a value and writing them out leaves the escaping of line feeds
      // to the JSON writer.
      const std::string p = json::Value::object({{"text", json::Value(c.text)}}).to_compact();
      const uint32_t id = story_of(ok(s, header ? "insert.header" : "insert.footer", p));
      std::vector<std::string> texts;
      for (const doc::Paragraph* para : paras(s, id)) {
        texts.push_back(para->text);
        EXPECT_EQ(style_of(*para), header ? "Header" : "Footer");
        // An anchor character in the given text is dropped, so "x", anchor, "y" arrives as "xy".
        // Left in, it would be an anchor with no object behind it.
        EXPECT_TRUE(para->objects.empty());
      }
      EXPECT_EQ(texts, c.expected) << p;
    }
  }
}

TEST(InsertHeader, DesignsByExactNameInBothCommands) {
  const struct {
    // `title` is the document's own title, which the title design shows; when it is empty the
    // design falls back to a placeholder. Names are matched with their case, so "Title" gets the
    // blank design, as an unknown name does. A `text` that is not a string is ignored and leaves
    // the preset in force.
    std::string_view id, params, title, text, align;
    std::vector<std::string> fields;
  } cases[] = {
      {"insert.header", R"({"preset": "blank"})", "", "[Type here]", "-", {}},
      {"insert.footer", R"({"preset": "blankThree"})", "",
       "[Type here]\t[Type here]\t[Type here]", "-", {}},
      {"insert.header", R"({"text": 5, "preset": "blankThree"})", "",
       "[Type here]\t[Type here]\t[Type here]", "-", {}},
      {"insert.header", R"({"preset": "Title"})", "T", "[Type here]", "-", {}},
      {"insert.header", R"({"preset": "nothing"})", "", "[Type here]", "-", {}},
      {"insert.footer", R"({"preset": "title"})", "", "[Document title]", "center", {}},
      {"insert.header", R"({"preset": "title"})", "Brivel Handbook", "Brivel Handbook", "center", {}},
      {"insert.header", R"({"preset": "pageNumber"})", "", std::string_view(ANCHOR), "center", {"PAGE=1"}},
      {"insert.footer", R"({"preset": "pageNumber"})", "", std::string_view(ANCHOR), "center", {"PAGE=1"}},
  };
  for (const auto& c : cases) {
    Session s = real_session({"body"});
    // Set before the command runs, because the design reads the title at that moment and stores it
    // as plain text, not as a field.
    s.doc.core.title = std::string(c.title);
    const uint32_t id = story_of(ok(s, c.id, c.params));
    const auto got = paras(s, id);
    ASSERT_EQ(got.size(), 1u) << c.params;
    EXPECT_EQ(got[0]->text, c.text) << c.params;
    EXPECT_EQ(align_of(*got[0]), c.align) << c.params;
    EXPECT_EQ(fields_of(*got[0]), c.fields) << c.params;
    EXPECT_EQ(style_of(*got[0]), c.id == "insert.header" ? "Header" : "Footer");
    // The number of this design is plain, unlike the numbers of the "x of y" line, which are bold.
    EXPECT_FALSE(got[0]->props_at(0).bold);
  }
  // The three-place design: 35 characters, two of them tabs.
  Session s = real_session({"body"});
  const std::string three = paras(s, story_of(ok(s, "insert.header", R"({"preset": "blankThree"})")))[0]->text;
  // Three times the 11 characters of "[Type here]" make 33, and the two tabs bring it to 35.
  EXPECT_EQ(three.size(), 35u);
  EXPECT_EQ(std::count(three.begin(), three.end(), '\t'), 2);
}

TEST(InsertHeader, TheCaretsSectionEvenFromInsideAHeader) {
  Session s = two_sections();
  s.sel = Selection::caret(Pos::body(0, 1));
  const uint32_t first = story_of(ok(s, "insert.header", R"({"text": "first"})"));
  // The first section's properties sit on the paragraph that ends it, so the reference must appear
  // there and not in last_section.
  EXPECT_EQ(s.doc.body[0]->para()->section->headers.default_, first);
  EXPECT_FALSE(s.doc.last_section.headers.default_);

  // With the caret in that header, the footer is its section's.
  const uint32_t footer = story_of(ok(s, "insert.footer"));
  // The caret now stands in the header's story and not in the body, so its section can only be the
  // one that refers to that header.
  EXPECT_EQ(s.doc.body[0]->para()->section->footers.default_, footer);
  EXPECT_FALSE(s.doc.last_section.footers.default_);

  // Back to the body by hand, into the second paragraph, which belongs to the last section.
  s.sel = Selection::caret(Pos::body(1, 0));
  const uint32_t last = story_of(ok(s, "insert.header"));
  // The last section gets a part of its own; sharing the first one's would make an edit in one
  // header show in both.
  EXPECT_NE(last, first);
  EXPECT_EQ(s.doc.last_section.headers.default_, last);
}

TEST(InsertHeader, EditMovesTheCaretToTheEndAndCloseToTheBody) {
  Session s = real_session({"body", "more"});
  s.sel = Selection::caret(Pos::body(1, 2));
  const uint32_t id = story_of(ok(s, "insert.footer", R"({"text": "a\nlast line"})"));
  EXPECT_EQ(ok(s, "insert.editFooter").to_compact(), R"({"story":)" + std::to_string(id) + "}");
  EXPECT_EQ(s.sel.focus.story, doc::StoryRef::part(id));
  // The text made two paragraphs, and the caret goes to the second, behind the nine bytes of "last
  // line".
  EXPECT_EQ(s.sel.focus.path, doc::Path::top(1));
  EXPECT_EQ(s.sel.focus.off, 9u);
  EXPECT_TRUE(s.sel.is_collapsed());
  ok(s, "insert.closeHeader");
  // Closing goes to the start of the body, not back to the second paragraph where the caret stood
  // before.
  EXPECT_EQ(s.sel, Selection::caret(Pos::body(0, 0)));
}

TEST(InsertHeader, EditingMakesAnUndoableChangeOnlyWhenItMadeThePart) {
  Session s = real_session({"body"});
  const std::string before = doc::write_document_file(s.doc);
  const size_t steps = s.undo_stack.size();
  // Cleared by hand, so that a set flag later on can only come from the command.
  s.dirty = false;
  const uint32_t id = story_of(ok(s, "insert.editHeader"));
  EXPECT_TRUE(s.doc.parts.contains(id));
  EXPECT_EQ(s.undo_stack.size(), steps + 1);
  EXPECT_TRUE(s.dirty);
  ASSERT_TRUE(s.undo());
  // Undo takes back the new part and the section's reference to it together, otherwise the files
  // would differ.
  EXPECT_EQ(doc::write_document_file(s.doc), before);

  // The part there already: no step, not modified.
  ok(s, "insert.header");
  // Counted after the header was made, so the step for making it is not charged to the two
  // commands below.
  const size_t made = s.undo_stack.size();
  s.dirty = false;
  ok(s, "insert.closeHeader");
  ok(s, "insert.editHeader");
  EXPECT_EQ(s.undo_stack.size(), made);
  EXPECT_FALSE(s.dirty);
  // The id is the one from before the undo: the number given back by undoing was used again.
  EXPECT_EQ(s.sel.focus.story, doc::StoryRef::part(id));
}

TEST(InsertHeader, RemovingClearsEverySectionsReferencesAndKeepsTheParts) {
  for (const bool header : {true, false}) {
    Session s = two_sections();
    s.sel = Selection::caret(Pos::body(0, 0));
    // The first section gets part 1 and, after the caret has moved, the last section gets part 2.
    ok(s, header ? "insert.header" : "insert.footer");
    s.sel = Selection::caret(Pos::body(1, 0));
    ok(s, header ? "insert.header" : "insert.footer");
    // These two pick the references the command must clear and those it must leave alone, so one
    // body of checks serves both kinds.
    const auto set = [&](const doc::SectionProps& sp) { return header ? sp.headers : sp.footers; };
    const auto other = [&](const doc::SectionProps& sp) { return header ? sp.footers : sp.headers; };
    // First-page and even-page references go too; the other kind stays.
    (header ? s.doc.body[0].make_mut().para()->section->headers : s.doc.body[0].make_mut().para()->section->footers)
        .first = 1;
    (header ? s.doc.last_section.footers : s.doc.last_section.headers).default_ = 2;
    const size_t parts = s.doc.parts.size();
    // Makes sure the caret is in a part before the removal; from the body, the check on its way
    // back would prove nothing.
    ASSERT_EQ(s.sel.focus.story.kind, doc::StoryRef::Kind::Part);

    ok(s, header ? "insert.removeHeader" : "insert.removeFooter");
    // An empty set has no default, first-page or even-page reference, so one comparison covers all
    // three.
    EXPECT_EQ(set(*s.doc.body[0]->para()->section), doc::HeaderSet{}) << header;
    EXPECT_EQ(set(s.doc.last_section), doc::HeaderSet{}) << header;
    EXPECT_EQ(other(s.doc.last_section).default_, 2u) << header;
    // Only the references go; the parts stay in the document with what they hold.
    EXPECT_EQ(s.doc.parts.size(), parts);
    // The caret stood in the removed part: it goes back to the body, so
    // what is typed next lands where pages and saves show it.
    EXPECT_EQ(s.sel, Selection::caret(s.doc.start_of(doc::StoryRef::body()))) << header;
    ok(s, "text.insert", R"({"text": "typed "})");
    EXPECT_EQ(s.doc.body[0]->para()->text.substr(0, 6), "typed ") << header;
  }
}

TEST(InsertHeader, RemovingReachesBreaksInsideTables) {
  for (const bool header : {true, false}) {
    Session s = real_session({"after"});
    doc::Table table = doc::Table::make(1, 2, 200);
    doc::Paragraph inner = doc::Paragraph::with_text("cell", doc::CharProps{});
    // The section break sits on a paragraph in a table cell, where a walk over the top-level
    // blocks alone would miss it.
    inner.section = doc::SectionProps();
    // Both kinds refer to part 1, though no such part exists: removing works on the references and
    // does not need the part.
    inner.section->headers.default_ = 1;
    inner.section->footers.default_ = 1;
    table.rows[0].cells[1].blocks = doc::BlockList{doc::para_block(std::move(inner))};
    s.doc.insert_block(doc::StoryRef::body(), doc::Path::top(0), doc::Block(std::move(table))).value();
    ok(s, header ? "insert.removeHeader" : "insert.removeFooter");
    // The path reads block 0, row 0, cell 1, block 0. The table went in before "after", so it is
    // the first block.
    const doc::SectionProps& got = *s.doc.para(doc::StoryRef::body(), doc::Path{0, 0, 1, 0})->section;
    EXPECT_EQ(header ? got.headers : got.footers, doc::HeaderSet{}) << header;
    EXPECT_EQ((header ? got.footers : got.headers).default_, 1u) << header;
  }
}

TEST(InsertPageNumber, HeaderOrFooterLines) {
  const struct {
    std::string_view params;
    bool header;
    std::string_view align;
    // Whether the line has the form "Page x of y". It is enough that the format contains "of" in
    // lower case: "roof" gives it, "X OF Y" does not. An unknown position goes to the footer, an
    // unknown alignment to the center, and values that are not strings count as not given.
    bool of_pages;
  } cases[] = {
      {"{}", false, "center", false},
      {R"({"position": "top", "align": "right", "format": "x of y"})", true, "right", true},
      {R"({"position": "bottom", "align": "left"})", false, "left", false},
      {R"({"position": "middle", "align": "justify"})", false, "center", false},
      {R"({"format": "roof"})", false, "center", true},
      {R"({"format": "X OF Y"})", false, "center", false},
      {R"({"position": 1, "format": 2})", false, "center", false},
  };
  for (const auto& c : cases) {
    Session s = real_session({"body"});
    s.sel = Selection::caret(Pos::body(0, 2));
    const uint32_t id = story_of(ok(s, "insert.pageNumber", c.params));
    EXPECT_EQ((c.header ? s.doc.last_section.headers : s.doc.last_section.footers).default_, id) << c.params;
    // Unlike insert.header, this command leaves the caret where it was in the body.
    EXPECT_EQ(s.sel, Selection::caret(Pos::body(0, 2))) << c.params;
    const auto got = paras(s, id);
    ASSERT_EQ(got.size(), 1u);
    const doc::Paragraph& p = *got[0];
    EXPECT_EQ(style_of(p), c.header ? "Header" : "Footer");
    EXPECT_EQ(align_of(p), c.align) << c.params;
    EXPECT_EQ(p.props->tabs,
              (std::vector<doc::TabStop>{doc::TabStop{0, doc::TabAlign::Clear, doc::TabLeader::None}}));
    if (c.of_pages) {
      EXPECT_EQ(p.text, "Page " + std::string(ANCHOR) + " of " + std::string(ANCHOR)) << c.params;
      EXPECT_EQ(fields_of(p), (std::vector<std::string>{"PAGE=1", "NUMPAGES=1"}));
      // "Page " takes 5 bytes, the first anchor ends at 8, " of " brings it to 12 and the second
      // anchor ends at 15. These are the offsets the bold checks below rely on.
      EXPECT_EQ(p.object_offsets(), (std::vector<uint64_t>{5, 12}));
      // The numbers bold, the words plain.
      EXPECT_EQ(p.props_at(8).bold, true);
      EXPECT_EQ(p.props_at(15).bold, true);
      // props_at looks at the character in front of the offset: 4 is the end of the word "Page",
      // and 12 is the blank before the second number, not the number itself.
      EXPECT_FALSE(p.props_at(4).bold);
      EXPECT_FALSE(p.props_at(12).bold);
    } else {
      EXPECT_EQ(p.text, ANCHOR) << c.params;
      EXPECT_EQ(fields_of(p), std::vector<std::string>{"PAGE=1"});
      EXPECT_FALSE(p.props_at(3).bold);
    }
  }
}

TEST(InsertPageNumber, TheWholePartIsReplaced) {
  Session s = real_session({"body"});
  const uint32_t id = story_of(ok(s, "insert.header", R"({"text": "one\ntwo\nthree"})"));
  // The caret has to leave the header first, so that the command finds the part from the body
  // through the section's reference.
  ok(s, "insert.closeHeader");
  // The part is reused under its id and only its content is exchanged, so the section's reference
  // stays valid.
  EXPECT_EQ(story_of(ok(s, "insert.pageNumber", R"({"position": "top"})")), id);
  ASSERT_EQ(paras(s, id).size(), 1u);
  EXPECT_EQ(paras(s, id)[0]->text, ANCHOR);
}

TEST(InsertPageNumber, AtTheCaretAFieldReplacesTheSelection) {
  Session s = real_session({"abcdef"});
  // With nothing pending, the formatting of the number has to come from the text it replaces.
  s.typing = std::nullopt;
  // Formatting of the replaced text is kept for the number.
  s.doc.format_range(Pos::body(0, 0), Pos::body(0, 6), [](doc::CharProps& p) { p.italic = true; }).value();
  select(s, 0, 1, 0, 4);
  // At the caret the format has no effect: even with "x of y" a single PAGE field goes in, without
  // words and without NUMPAGES.
  const json::Value r = ok(s, "insert.pageNumber", R"({"position": "current", "format": "x of y"})");
  const doc::Paragraph& p = *s.doc.body[0]->para();
  EXPECT_EQ(p.text, "a" + std::string(ANCHOR) + "ef");
  EXPECT_EQ(fields_of(p), std::vector<std::string>{"PAGE=1"});
  EXPECT_EQ(p.props_at(4).italic, true);
  EXPECT_EQ(s.sel, Selection::caret(Pos::body(0, 4)));
  // There is no story to report here, so the command answers with the selection, as a command that
  // edits text in place does.
  EXPECT_EQ(r.to_compact(), cmd::sel_result(s).to_compact());
  EXPECT_TRUE(s.doc.parts.empty());
}

}  // namespace
}  // namespace brivel::engine
