// Moving between headers and footers, and selecting text formatted like
// the text at the selection.

#include "handlers_support.h"

namespace brivel::engine {
namespace {

using namespace handlers_test;

TEST(HeaderFooterWalk, StepsThroughTheSectionsStoriesAndWraps) {
  struct Case {
    uint32_t from;  // 0: the body
    std::string_view command;
    std::string_view outcome;
  };
  const Case cases[] = {
      {0, "hf.next", "not available: edit a header or footer first"},
      {0, "hf.previous", "not available: edit a header or footer first"},
      // The list is [header, footer one, footer two]: the shared header
      // stands once, where the first section names it.
      {1, "hf.next", R"({"anchor":{"off":0,"path":[0],"story":{"part":2}},"focus":{"off":0,"path":[0],"story":{"part":2}}})"},
      {2, "hf.next", R"({"anchor":{"off":0,"path":[0],"story":{"part":3}},"focus":{"off":0,"path":[0],"story":{"part":3}}})"},
      {3, "hf.next", R"({"anchor":{"off":0,"path":[0],"story":{"part":1}},"focus":{"off":0,"path":[0],"story":{"part":1}}})"},
      {1, "hf.previous", R"({"anchor":{"off":0,"path":[0],"story":{"part":3}},"focus":{"off":0,"path":[0],"story":{"part":3}}})"},
      {3, "hf.previous", R"({"anchor":{"off":0,"path":[0],"story":{"part":2}},"focus":{"off":0,"path":[0],"story":{"part":2}}})"},
      // A footnote is in no section's list: it counts as the first entry.
      {4, "hf.next", R"({"anchor":{"off":0,"path":[0],"story":{"part":2}},"focus":{"off":0,"path":[0],"story":{"part":2}}})"},
      {4, "hf.previous", R"({"anchor":{"off":0,"path":[0],"story":{"part":3}},"focus":{"off":0,"path":[0],"story":{"part":3}}})"},
  };
  for (const Case& c : cases) {
    Session s = two_sections();
    s.sel = Selection::caret(c.from == 0 ? doc::Pos::body(1, 3) : in_part(c.from, 3));
    const Selection before = s.sel;
    EXPECT_EQ(outcome(s, c.command), c.outcome) << c.from << " " << c.command;
    if (c.from == 0) {
      EXPECT_EQ(s.sel, before);
    }
    // Moving is no change of the document.
    EXPECT_TRUE(s.undo_stack.empty());
    EXPECT_FALSE(s.dirty);
  }
}

TEST(HeaderFooterWalk, WithoutHeadersOrFootersTheCaretGoesToItsStorysStart) {
  Session s = two_sections();
  s.doc.last_section.headers = {};
  s.doc.last_section.footers = {};
  s.doc.section_mut(0).headers = {};
  s.doc.section_mut(0).footers = {};
  s.sel = Selection{in_part(4, 1), in_part(4, 3)};
  run_ok(s, "hf.next");
  EXPECT_EQ(s.sel, Selection::caret(in_part(4, 0)));
}

TEST(SelectSimilar, SelectsFromTheFirstMatchToTheLast) {
  struct Case {
    std::string_view name;
    doc::Pos caret;
    std::string_view outcome;
    Selection after;
  };
  // "plain BOLD rest" / "more TWO" / a table cell "CELL", bold in capitals.
  const auto cell = [](uint64_t off) { return doc::Pos{doc::StoryRef::body(), doc::Path{2, 0, 0, 0}, off}; };
  const Selection bold_words{doc::Pos::body(0, 6), cell(4)};
  const Selection plain_runs{doc::Pos::body(0, 0), doc::Pos::body(1, 5)};
  const Case cases[] = {
      {"inside a bold word", doc::Pos::body(1, 6), R"({"runs":3})", bold_words},
      // At a boundary the run that begins there decides.
      {"where a bold run begins", doc::Pos::body(0, 6), R"({"runs":3})", bold_words},
      {"where a bold run ends", doc::Pos::body(0, 10), R"({"runs":3})", plain_runs},
      // At a paragraph's end the mark decides: this one is italic and no
      // run is, so nothing is selected.
      {"at the end of a paragraph", doc::Pos::body(0, 15), R"({"runs":0})",
       Selection::caret(doc::Pos::body(0, 15))},
  };
  for (const Case& c : cases) {
    doc::Paragraph first = pieces({{"plain "}, {"BOLD", true}, {" rest"}});
    first.mark.make_mut().italic = true;
    doc::Table table = doc::Table::make(1, 1, 100);
    table.rows[0].cells[0].blocks = {doc::para_block(pieces({{"CELL", true}}))};
    Session s = session_of({std::move(first), pieces({{"more "}, {"TWO", true}}), std::move(table)});
    s.sel = Selection::caret(c.caret);
    EXPECT_EQ(outcome(s, "select.similar"), c.outcome) << c.name;
    EXPECT_EQ(s.sel, c.after) << c.name;
  }
}

TEST(SelectSimilar, ComparesEveryFieldOfTheRunsOwnFormatting) {
  doc::Paragraph linked = pieces({{"a "}, {"B", true}, {" c "}, {"D", true}, {" e "}, {"F", true}});
  // The second bold run also links, the third carries a tracked insertion:
  // neither is formatted like the first.
  ASSERT_TRUE(linked.format(6, 7, [](doc::CharProps& c) { c.link = std::string("https://example.org"); }));
  ASSERT_TRUE(linked.format(10, 11, [](doc::CharProps& c) { c.ins = 0; }));
  Session s = session_of({std::move(linked)});
  s.sel = Selection::caret(doc::Pos::body(0, 2));
  EXPECT_EQ(outcome(s, "select.similar"), R"({"runs":1})");
  EXPECT_EQ(selected(s), "B");
}

}  // namespace
}  // namespace brivel::engine
