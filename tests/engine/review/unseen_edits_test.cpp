// Editing next to what a reader no longer sees: a list item whose text and
// break are deleted, tables deleted whole, a deleted break. Made with
// tracking on, Accept All must give what the same edit gives on the
// document with those deletions accepted first.

#include "harness.h"

#include "doc/table/table.h"
#include "engine/page_layouter.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine {
namespace unseen_edits {

using namespace answers;

constexpr uint32_t DELETION = 0;

doc::CharProps deleted_text() {
  doc::CharProps p;
  p.del = DELETION;
  return p;
}

doc::Paragraph text_para(std::string_view text, bool text_deleted = false, bool break_deleted = false) {
  doc::Paragraph p;
  if (!text.empty()) {
    EXPECT_TRUE(p.insert_text(0, text, text_deleted ? deleted_text() : doc::CharProps{}));
  }
  if (break_deleted) p.mark.make_mut().del = DELETION;
  return p;
}

// A table of one cell, deleted whole (its row and its text) when asked.
Arc<doc::Block> table_block(bool deleted) {
  doc::Table t = doc::Table::make(1, 1, 100);
  if (deleted) t.rows[0].props.del = DELETION;
  doc::BlockList& cell = t.rows[0].cells[0].blocks;
  cell.clear();
  cell.push_back(doc::para_block(text_para("cell", deleted)));
  return doc::make_block(doc::Block(std::move(t)));
}

// A document over the blocks, its deletions Bob's.
doc::Document doc_of(std::vector<Arc<doc::Block>> blocks) {
  doc::Document d;
  d.body.clear();
  for (Arc<doc::Block>& block : blocks) d.body.push_back(std::move(block));
  d.revisions.push_back(doc::Revision::make(doc::RevisionKind::Delete, "Bob", "2024-01-01T00:00:00Z"));
  return d;
}

// The shape, and how each paragraph of the body is aligned.
std::string look(const doc::Document& d) {
  std::string out = shape(d);
  for (const auto& block : d.body) {
    if (const doc::Paragraph* p = block->para()) {
      out += p->props->align ? std::to_string(static_cast<int>(*p->props->align)) : "-";
    }
  }
  return out;
}

void run(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  ASSERT_TRUE(r) << id << ": " << r.error().to_string();
}

std::string caret(uint32_t block, uint64_t off) {
  return R"({"pos":{"story":"body","path":[)" + std::to_string(block) + R"(],"off":)" + std::to_string(off) + "}}";
}

using Step = std::pair<std::string, std::string>;

// The edit made with tracking on and then accepted, against the deletions
// accepted and then the edit made.
// Both are laid out, for the edits that act at a place on the pages.
void expect_same(const doc::Document& d, const std::vector<Step>& tracked, const std::vector<Step>& untracked) {
  Session t = session_over(d);
  t.layouter = std::make_shared<PageLayouter>();
  run(t, "review.trackChanges", R"({"value":true})");
  for (const auto& [id, p] : tracked) run(t, id, p);
  EXPECT_FALSE(cmd::review::changes(t.doc).empty());
  Session e = session_over(d);
  e.layouter = std::make_shared<PageLayouter>();
  run(e, "review.acceptAll");
  for (const auto& [id, p] : untracked) run(e, id, p);
  EXPECT_EQ(look(resolved(t.doc, true)), look(e.doc));
}

TEST(UnseenEdits, EnterInAListItemTheReaderSeesEmptyStepsOutALevel) {
  // The item's text and break are deleted; between it and the empty
  // paragraph its break joins stand tables deleted whole, or none.
  for (const int tables : {0, 1, 2}) {
    SCOPED_TRACE(testing::Message() << tables << " tables deleted whole");
    doc::Document probe;
    const uint32_t num = probe.numbering.add_list(doc::ListKind{});
    doc::Paragraph item = text_para("Item", true, true);
    item.props.make_mut().numbering = doc::NumRef{num, 1};
    std::vector<Arc<doc::Block>> blocks{doc::para_block(std::move(item))};
    for (int k = 0; k < tables; ++k) blocks.push_back(table_block(true));
    blocks.push_back(doc::para_block(text_para("")));
    doc::Document d = doc_of(std::move(blocks));
    d.numbering = probe.numbering;
    const auto at = static_cast<uint32_t>(tables + 1);
    expect_same(d, {{"caret.set", caret(at, 0)}, {"text.newParagraph", "{}"}},
                {{"caret.set", caret(0, 0)}, {"text.newParagraph", "{}"}});
  }
}

TEST(UnseenEdits, BackspaceBeforeTablesDeletedWholeKeepsTheNextParagraphsProperties) {
  for (const int tables : {1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << tables << " tables deleted whole");
    doc::Paragraph after = text_para("after");
    after.props.make_mut().align = doc::Align::Center;
    std::vector<Arc<doc::Block>> blocks{table_block(false), doc::para_block(text_para(""))};
    for (int k = 0; k < tables; ++k) blocks.push_back(table_block(true));
    blocks.push_back(doc::para_block(std::move(after)));
    const doc::Document d = doc_of(std::move(blocks));
    expect_same(d, {{"caret.set", caret(1, 0)}, {"text.backspace", "{}"}},
                {{"caret.set", caret(1, 0)}, {"text.backspace", "{}"}});
  }
}

TEST(UnseenEdits, AQuoteTypedAfterADeletedBreakClosesAsUntracked) {
  for (const std::string quote : {R"(\")", "'"}) {
    SCOPED_TRACE(quote);
    const doc::Document d = doc_of({doc::para_block(text_para("Foo")), doc::para_block(text_para("bar"))});
    const std::string typed = R"({"text":")" + quote + R"("})";
    Session t = session_over(d);
    run(t, "review.trackChanges", R"({"value":true})");
    run(t, "caret.set", caret(0, 3));
    run(t, "text.delete");
    run(t, "text.insert", typed);
    Session e = session_over(d);
    run(e, "caret.set", caret(0, 3));
    run(e, "text.delete");
    run(e, "text.insert", typed);
    EXPECT_EQ(rule_broken(t.doc, e.doc, d), "");
  }
}

TEST(UnseenEdits, DeletingATableAfterOneDeletedWholeJoinsTheParagraphDeletedWholeBeforeBoth) {
  // A paragraph deleted whole, a table deleted whole, a table, a heading:
  // with the second table deleted the reader sees the heading alone, and
  // accepting must leave it as it is, not with the properties of the
  // paragraph that joins it.
  doc::Paragraph heading = text_para("after");
  heading.props.make_mut().style = "Heading1";
  const doc::Document d = doc_of({doc::para_block(text_para("gone", true, true)), table_block(true),
                                  table_block(false), doc::para_block(std::move(heading))});
  Session t = session_over(d);
  run(t, "review.trackChanges", R"({"value":true})");
  run(t, "caret.set", R"({"pos":{"story":"body","path":[2,0,0,0],"off":0}})");
  run(t, "table.deleteTable");
  EXPECT_EQ(shape(resolved(t.doc, true)), "P[Heading1] after\n");
  EXPECT_EQ(answer_difference(resolved(t.doc, false), resolved(d, false), false), "");
}

// An object put at a place on the page below a deleted break, where the
// tracked pages still show the paragraph after the break on a line of its
// own, anchors in the paragraph the reader sees there: at the start of the
// first of the two, as untracked, where they are one.
TEST(UnseenEdits, AnObjectPutOnThePageBelowADeletedBreakAnchorsInTheParagraphTheReaderSees) {
  const std::string stroke = R"({"page":0,"points":[[100,Y],[160,Y],[200,Y]]})";
  const std::string bounds = R"({"x":200,"y":Y,"page":0})";
  struct Case {
    const char* what;
    std::string id;
    std::string params;
    float y;  // below the second paragraph's top on the tracked page, above the table
  };
  const Case cases[] = {
      {"an ink stroke drawn", "draw.stroke", stroke, 100},
      {"a shape moved from the paragraph after the table", "arrange.bounds", bounds, 100},
      {"a shape moved within the joined paragraphs", "arrange.bounds", bounds, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc::Document d = doc_of({doc::para_block(text_para("Before one.", false, true)),
                              doc::para_block(text_para("Before two, and more.")), table_block(false),
                            doc::para_block(text_para("After"))});
    std::vector<Step> tracked;
    std::vector<Step> untracked;
    if (c.id == "arrange.bounds") {
      // The shape goes in untracked, then is selected to be moved.
      const bool within = std::string_view(c.what).find("within") != std::string_view::npos;
      Session given = session_over(d);
      run(given, "caret.set", within ? caret(1, 6) : caret(3, 5));
      run(given, "insert.shape", R"({"kind":"rectangle"})");
      d = std::move(given.doc);
      const auto select = [](uint32_t block, uint64_t off) {
        return fmt::format(R"({{"anchor":{{"story":"body","path":[{}],"off":{}}},"focus":{{"story":"body","path":[{}],"off":{}}}}})",
                           block, off, block, off + 3);
      };
      tracked.push_back({"select.range", within ? select(1, 6) : select(3, 5)});
      untracked.push_back({"select.range", within ? select(0, 17) : select(2, 5)});
    } else {
      tracked.push_back({"caret.set", caret(3, 0)});
      untracked.push_back({"caret.set", caret(2, 0)});
    }
    std::string p = c.params;
    while (p.find('Y') != std::string::npos) p.replace(p.find('Y'), 1, fmt::format("{}", c.y));
    tracked.push_back({c.id, p});
    untracked.push_back({c.id, p});
    expect_same(d, tracked, untracked);
  }
}

// Each paragraph's properties a paragraph command sets: "-" for none.
std::string para_look(const doc::Document& d) {
  std::string out;
  for (const auto& block : d.body) {
    const doc::Paragraph* p = block->para();
    if (!p) continue;
    const doc::ParaProps& props = *p->props;
    std::string one;
    if (props.align) one += "a";
    if (props.indent_left) one += "i";
    if (props.numbering && props.numbering->num != 0) one += "n";
    if (props.style) one += "s";
    out += (one.empty() ? "-" : one) + " ";
  }
  return out;
}

TEST(UnseenEdits, ParagraphCommandsTakeEveryParagraphTheRangeCovers) {
  // A range from inside the first paragraph to the start of the last
  // covers the empty paragraph before the last, which reads empty with
  // tracking on too where its text is deleted and a table deleted whole
  // follows it.
  const std::pair<std::string, std::string> commands[] = {
      {R"(para.align={"value":"right"})", "a"},
      {"para.indent", "i"},
      {"para.numbering", "ns"},
      {R"(para.style={"style":"Heading2"})", "s"},
  };
  const auto range = [](uint32_t to) {
    return R"({"anchor":{"story":"body","path":[0],"off":1},"focus":{"story":"body","path":[)" + std::to_string(to) +
           R"(],"off":0}})";
  };
  for (const auto& [command, key] : commands) {
    SCOPED_TRACE(command);
    const size_t eq = command.find('=');
    const std::string id = command.substr(0, eq);
    const std::string p = eq == std::string::npos ? "{}" : command.substr(eq + 1);
    // Untracked, no deletions anywhere.
    Session plain = session_over(
        doc_of({doc::para_block(text_para("first")), doc::para_block(text_para("second")),
                doc::para_block(text_para("")), doc::para_block(text_para("last"))}));
    run(plain, "select.range", range(3));
    run(plain, id, p);
    const std::string& k = key;
    EXPECT_EQ(para_look(plain.doc), k + " " + k + " " + k + " - ");
    // The paragraph's text deleted and a table deleted whole after it.
    const doc::Document d =
        doc_of({doc::para_block(text_para("first")), doc::para_block(text_para("gone", true)), table_block(true),
                doc::para_block(text_para("")), doc::para_block(text_para("last"))});
    expect_same(d, {{"select.range", range(4)}, {id, p}}, {{"select.range", range(3)}, {id, p}});
    Session t = session_over(d);
    run(t, "review.trackChanges", R"({"value":true})");
    run(t, "select.range", range(4));
    run(t, id, p);
    EXPECT_EQ(para_look(resolved(t.doc, true)), k + " " + k + " " + k + " - ");
    EXPECT_EQ(para_look(resolved(t.doc, false)), para_look(resolved(d, false)));
  }
}

TEST(UnseenEdits, DeletingAWordWhereOnlyDeletedTextIsNextDeletesTheBreak) {
  // A paragraph whose text is deleted, a table deleted whole after it: the
  // reader sees an empty paragraph, and deleting a word at the caret there
  // deletes a break as it does in an empty paragraph.
  const doc::Document d =
      doc_of({doc::para_block(text_para("first")), doc::para_block(text_para("gone words", true)),
              table_block(true), doc::para_block(text_para("")), doc::para_block(text_para("last"))});
  struct Case {
    const char* command;
    uint64_t off;  // where the caret stands in the deleted text
  };
  for (const Case& c : {Case{"text.deleteWordForward", 0}, Case{"text.deleteWordForward", 5},
                        Case{"text.deleteWordBack", 10}, Case{"text.deleteWordBack", 5}}) {
    SCOPED_TRACE(testing::Message() << c.command << " at " << c.off);
    expect_same(d, {{"caret.set", caret(1, c.off)}, {c.command, "{}"}}, {{"caret.set", caret(1, 0)}, {c.command, "{}"}});
  }
}

// A comment made at a caret goes round the word the reader sees there,
// not round deleted words: in a paragraph deleted whole the caret reads
// on into the paragraph its break joins.
TEST(UnseenEdits, ACommentAtACaretGoesRoundTheWordTheReaderSees) {
  const doc::Document d =
      doc_of({doc::para_block(text_para("Math and more.", true, true)), doc::para_block(text_para("Closing words"))});
  for (const uint64_t off : {uint64_t{0}, uint64_t{5}}) {
    SCOPED_TRACE(testing::Message() << "caret at " << off);
    expect_same(d, {{"caret.set", caret(0, off)}, {"review.newComment", R"({"text":"a remark"})"}},
                {{"caret.set", caret(0, 0)}, {"review.newComment", R"({"text":"a remark"})"}});
  }
}

}  // namespace unseen_edits
}  // namespace brivel::engine
