// Accepting and rejecting everything gives, paragraph for paragraph, what
// resolving one paragraph at a time from the last of each story to the
// first gives, whatever the paragraphs hold: runs as files leave them
// (unmerged, empty, too short or too long), objects, marks that join,
// section breaks, tables and headers.

#include "review_support.h"

#include "engine/cmd/fmt_revisions/fmt_revisions.h"
#include "engine/cmd/moves/moves.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::engine {
namespace {

using namespace review_test;

constexpr const char* IDS[] = {"review.acceptAll", "review.rejectAll"};

// A paragraph of exactly these runs (length, format), as a file may hold
// it: nothing merged, dropped or repaired.
doc::Paragraph raw(std::string text, std::vector<std::pair<uint64_t, doc::CharProps>> runs,
                   doc::CharProps mark = {}) {
  doc::Paragraph p;
  p.text = std::move(text);
  for (auto& [len, props] : runs) p.runs.push_back(doc::Run{len, doc::CharPropsRef(std::move(props))});
  p.mark = std::move(mark);
  return p;
}

doc::CharProps italic() {
  doc::CharProps p;
  p.italic = true;
  return p;
}

doc::CharProps with(doc::CharProps p, std::optional<uint32_t> i, std::optional<uint32_t> d) {
  p.ins = i;
  p.del = d;
  return p;
}

doc::Paragraph with_para_change(doc::Paragraph p) {
  doc::ParaProps old = *p.props;
  doc::ParaProps& now = p.props.make_mut();
  now.indent_left = 36.0f;
  now.fmt_change = doc::PropChange<doc::ParaProps>{2, old};
  return p;
}

doc::Paragraph with_numbering_change(doc::Paragraph p) {
  p.props.make_mut().num_change = doc::NumChange{2, "1."};
  return p;
}

doc::Paragraph with_section_change(doc::Paragraph p) {
  doc::SectionProps section;
  section.fmt_change = doc::PropChange<doc::SectionProps>{2, doc::SectionProps{}};
  p.section = section;
  p.mark.make_mut().fmt_change = doc::PropChange<doc::CharProps>{2, italic()};
  return p;
}

// Every kind of paragraph the resolution meets, each beside neighbours
// that a joined mark reaches.
std::vector<doc::Paragraph> shapes() {
  std::vector<doc::Paragraph> out;
  // Inserted, deleted and plain runs.
  out.push_back(raw("abcdefgh", {{2, ins(0)}, {2, del(1)}, {4, {}}}));
  out.push_back(raw("xyzq", {{3, both(0, 1)}, {1, {}}}));
  // Every run goes on rejecting: the mark takes the first run's format,
  // insertion included, and so joins the next paragraph.
  out.push_back(raw("abcd", {{2, with(bolded(2), 0, std::nullopt)}, {2, ins(0)}}));
  out.push_back(raw("next", {{4, {}}}));
  // Every run goes on accepting, and the deleted mark joins: twice in a row.
  out.push_back(raw("gone", {{4, del(1)}}, del(1)));
  out.push_back(raw("also", {{2, del(1)}, {2, both(0, 1)}}, del(1)));
  out.push_back(raw("kept", {{4, {}}}));
  // Marks alone.
  out.push_back(raw("mark in", {{7, {}}}, ins(0)));
  out.push_back(raw("mark out", {{8, {}}}, del(1)));
  out.push_back(raw("", {}, ins(0)));
  out.push_back(raw("", {}, del(1)));
  out.push_back(raw("", {}, both(0, 1)));
  // Formatting changes beside runs formatted alike and unlike.
  out.push_back(raw("abcdef", {{2, bolded(2)}, {2, bolded(2)}, {2, {}}}));
  out.push_back(raw("abcdef", {{2, italic()}, {2, bolded(2, 14.0f, true)}, {2, with(italic(), std::nullopt, 1)}}));
  out.push_back(raw("abcd", {{2, with(bolded(2), std::nullopt, 1)}, {2, {}}}));
  // An insertion that keeps a format of its own, beside that format.
  out.push_back(raw("abcdef", {{2, italic()}, {2, with(italic(), 0, std::nullopt)}, {2, italic()}}));
  // Equal neighbours in records of their own: merged once anything
  // changes, left as they are when only the paragraph's own format does.
  out.push_back(raw("abcdefg", {{2, italic()}, {2, italic()}, {3, ins(0)}}));
  out.push_back(with_para_change(raw("abcd", {{2, italic()}, {2, italic()}})));
  out.push_back(with_numbering_change(raw("numbered", {{8, {}}})));
  out.push_back(with_numbering_change(raw("numbered too", {{4, ins(0)}, {8, {}}})));
  // Runs not as they should be: empty, too short, too long.
  out.push_back(raw("abcd", {{2, {}}, {0, ins(0)}, {2, del(1)}}));
  out.push_back(raw("abcdef", {{2, ins(0)}}));
  out.push_back(raw("abc", {{2, del(1)}, {5, {}}}));
  out.push_back(raw("short", {}, del(1)));
  // Characters of several bytes.
  out.push_back(raw("\xC3\xA9t\xC3\xA9", {{2, ins(0)}, {1, del(1)}, {2, {}}}));
  // An object anchored in a tracked run.
  doc::Paragraph object = raw(std::string("a") + std::string(doc::OBJECT_ANCHOR) + "b", {{1, {}}, {3, ins(0)}, {1, del(1)}});
  object.objects.push_back(doc::InlineObject::note_separator(false));
  out.push_back(std::move(object));
  // A section break and a mark with format changes.
  out.push_back(with_section_change(raw("section", {{3, ins(0)}, {4, {}}})));
  out.push_back(with_section_change(raw("section out", {{11, ins(0)}}, del(1))));
  // Nothing to resolve.
  out.push_back(raw("plain", {{5, italic()}}));
  return out;
}

// A table of two rows of two cells, each holding the shapes; one cell
// also holds a table of its own; its last paragraph's inserted mark has
// nothing to join.
doc::Table table_of_shapes(int depth) {
  doc::Table t = doc::Table::make(2, 2, 400);
  for (doc::Row& row : t.rows) {
    for (doc::Cell& cell : row.cells) {
      cell.blocks.clear();
      for (doc::Paragraph& p : shapes()) cell.blocks.push_back(doc::para_block(std::move(p)));
      cell.blocks.push_back(doc::para_block(raw("cell end", {{4, ins(0)}, {4, {}}}, ins(0))));
    }
  }
  if (depth > 1) {
    doc::BlockList& blocks = t.rows[1].cells[0].blocks;
    blocks.insert(blocks.begin() + 3, doc::make_block(doc::Block(table_of_shapes(depth - 1))));
  }
  return t;
}

// A body of several chunks' length, tables among the paragraphs (one
// right after a deleted mark, which then has nothing to join), and a
// header of shapes.
doc::Document document() {
  doc::Document d = test::document({"x"});
  d.body.clear();
  for (int round = 0; round < 40; ++round) {
    for (doc::Paragraph& p : shapes()) d.body.push_back(doc::para_block(std::move(p)));
    if (round % 10 == 4) {
      d.body.push_back(doc::para_block(raw("before a table", {{6, ins(0)}, {8, {}}}, del(1))));
      d.body.push_back(doc::make_block(doc::Block(table_of_shapes(2))));
    }
  }
  doc::Part header;
  for (doc::Paragraph& p : shapes()) header.blocks.push_back(doc::para_block(std::move(p)));
  d.parts.emplace(3, std::move(header));
  d.revisions = revisions();
  return d;
}

// Resolving one paragraph at a time, from the last of each story to the
// first, then the containers: what the commands must give. As a command
// leaves a document, the body ends non-empty and unused text boxes go.
// The document's file text, or "failed: " and the error.
std::string one_at_a_time(doc::Document d, bool accept) {
  std::vector<doc::StoryRef> stories{doc::StoryRef::body()};
  for (const auto& [number, part] : d.parts) stories.push_back(doc::StoryRef::part(number));
  for (const doc::StoryRef story : stories) {
    const std::vector<doc::Path> paths = cmd::moves::all_para_paths(d, story);
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
      const doc::Paragraph* para = d.para(story, *it);
      if (!para) continue;
      auto done = cmd::review::resolve_para(d, story, *it, 0, para->text.size(), true, true, accept);
      if (!done) return "failed: " + done.error().to_string();
    }
  }
  cmd::review::resolve_containers_deep(d.body, accept);
  for (auto& [number, part] : d.parts.mut()) cmd::review::resolve_containers_deep(part.blocks, accept);
  cmd::fmt_revisions::resolve_section(d.last_section, accept);
  d.revisions.clear();
  d.ensure_nonempty();
  d.prune_text_boxes();
  return doc::write_document_file(d);
}

// Where two texts part, with a little of each from there; empty when
// they are equal (documents' texts are long: this keeps a failure short).
std::string difference(std::string_view got, std::string_view want) {
  if (got == want) return "";
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  const size_t from = at > 40 ? at - 40 : 0;
  return "at " + std::to_string(at) + ": got ..." + std::string(got.substr(from, 120)) + "... want ..." +
         std::string(want.substr(from, 120)) + "...";
}

Session session_over(doc::Document d) {
  Session s(std::move(d), std::make_shared<const Registry>(cmd::registry()));
  s.clock = [] { return int64_t{1709629622}; };
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  return s;
}

TEST(ReviewResolveAll, EveryParagraphAsResolvingOneAtATimeGives) {
  const doc::Document original = document();
  ASSERT_GT(original.body.size(), 1000u);
  for (const char* id : IDS) {
    const bool accept = std::string_view(id) == "review.acceptAll";
    Session s = session_over(original);
    const std::string before = doc_json(s);
    ok(s, id);
    EXPECT_EQ(difference(doc_json(s), one_at_a_time(original, accept)), "") << id;
    // The document the session held before is untouched, and undo gives
    // it back.
    EXPECT_EQ(doc::write_document_file(original), before) << id;
    ASSERT_TRUE(s.undo()) << id;
    EXPECT_EQ(difference(doc_json(s), before), "") << id;
  }
}

TEST(ReviewResolveAll, EachShapeAloneAndBesideEveryOther) {
  // Alone (the first, the last and the only paragraph of the body) and in
  // pairs, so that each shape's mark meets each other shape.
  const std::vector<doc::Paragraph> all = shapes();
  std::vector<std::vector<size_t>> bodies;
  for (size_t a = 0; a < all.size(); ++a) {
    bodies.push_back({a});
    for (size_t b = 0; b < all.size(); ++b) bodies.push_back({a, b});
  }
  for (const std::vector<size_t>& body : bodies) {
    doc::Document d = test::document({"x"});
    d.body.clear();
    for (size_t k : body) d.body.push_back(doc::para_block(all[k]));
    d.revisions = revisions();
    for (const char* id : IDS) {
      Session s = session_over(d);
      ok(s, id);
      EXPECT_EQ(difference(doc_json(s), one_at_a_time(d, std::string_view(id) == "review.acceptAll")), "")
          << id << " over shapes " << body.front() << (body.size() > 1 ? "+" + std::to_string(body.back()) : "");
    }
  }
}

TEST(ReviewResolveAll, ARunEndingInsideACharacterFailsAndChangesNothing) {
  // "é" is two bytes; the inserted run ends between them.
  doc::Document d = test::document({"x"});
  d.body.clear();
  d.body.push_back(doc::para_block(raw("ok", {{2, ins(0)}})));
  d.body.push_back(doc::para_block(raw("a\xC3\xA9", {{2, ins(0)}, {1, {}}})));
  d.body.push_back(doc::para_block(raw("fine", {{2, del(1)}, {2, {}}})));
  d.revisions = revisions();
  for (const char* id : IDS) {
    const bool accept = std::string_view(id) == "review.acceptAll";
    Session s = session_over(d);
    const std::string before = doc_json(s);
    const std::string expected = one_at_a_time(d, accept);
    ASSERT_TRUE(expected.starts_with("failed: ")) << id;
    auto r = s.run(id, params("{}"));
    ASSERT_FALSE(r) << id;
    EXPECT_EQ("failed: " + r.error().to_string(), expected) << id;
    EXPECT_EQ(doc_json(s), before) << id;
  }
}

}  // namespace
}  // namespace brivel::engine
