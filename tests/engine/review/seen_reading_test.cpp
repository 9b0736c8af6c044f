// Commands that read a tracked document through the one reading: setting a
// numbering value, drawing a table, deleting text over tables and rows, and
// answering tracked moves. Each acts on what a reader sees, and is held to
// the same edit on the document as read and to the original, compared
// whole; the block-by-block reading is held to the reading by paths.
#include "harness.h"

#include "engine/cmd/seen.h"
#include "engine/cmd/table/table.h"
#include "engine/page_layouter.h"
#include "layout/page/placed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace brivel::engine {
namespace seen_reading {

using namespace answers;

constexpr uint32_t BOB_DELETES = 0;
constexpr std::string_view TRACK = R"(review.trackChanges={"value":true})";

// A document holding one deletion revision, Bob's, and nothing else.
doc::Document with_bob() {
  doc::Document d;
  d.body.clear();
  d.revisions.push_back(doc::Revision::make(doc::RevisionKind::Delete, "Bob", "2024-01-01T00:00:00Z"));
  return d;
}

enum class Gone : uint8_t { Nothing, Text, Break, Whole };

doc::Paragraph text_para(std::string_view text, Gone gone = Gone::Nothing) {
  doc::Paragraph p;
  doc::CharProps props;
  if (gone == Gone::Text || gone == Gone::Whole) props.del = BOB_DELETES;
  if (!text.empty()) {
    EXPECT_TRUE(p.insert_text(0, text, props));
  }
  if (gone == Gone::Break || gone == Gone::Whole) p.mark.make_mut().del = BOB_DELETES;
  return p;
}

// A one-cell table holding the text, its row deleted by Bob when asked.
doc::Block one_cell(std::string_view text, bool deleted) {
  doc::Table t = doc::Table::make(1, 1, 100);
  if (deleted) t.rows[0].props.del = BOB_DELETES;
  doc::BlockList& cell = t.rows[0].cells[0].blocks;
  cell.clear();
  cell.push_back(doc::para_block(text_para(text, deleted ? Gone::Text : Gone::Nothing)));
  return doc::Block(std::move(t));
}

Session paged(doc::Document d) {
  Session s = session_over(std::move(d));
  s.layouter = std::make_shared<PageLayouter>();
  return s;
}

// Makes `tracked_steps` on the tracked document with tracking on, and
// `read_steps` (the same edit where a reader sees it) on the document as
// a reader sees it, its deletions accepted; then holds the tracked edit to
// the rule: accepting gives the edit as read, rejecting the document with
// its deletions rejected.
void expect_as_read(const doc::Document& d, const Steps& tracked_steps, const Steps& read_steps) {
  Session t = paged(d);
  t.doc.settings.track_changes = true;
  run_steps(t, tracked_steps, "tracked");
  const doc::Document as_read = resolved(d, true);
  Session u = paged(as_read);
  run_steps(u, read_steps, "as read");
  ASSERT_NE(whole_difference(u.doc, as_read), "") << "the edit changes nothing";
  const doc::Document original = resolved(d, false);
  EXPECT_EQ(rule_broken_kept(t.doc, u.doc, original), "");
  EXPECT_EQ(rule_broken(t.doc, u.doc, original, Answering::OneByOne), "");
}

// ------------------------------------------------------------ Set Numbering Value

struct ListCase {
  std::string name;
  std::vector<doc::Block> blocks;  // the body; numbered paragraphs are list items
  std::string tracked_caret;
  std::string read_caret;
};

TEST(SeenReading, SetNumberingValueStartsAtTheItemAReaderSees) {
  const auto item = [](std::string_view text, Gone gone = Gone::Nothing) {
    doc::Paragraph p = text_para(text, gone);
    p.props.make_mut().numbering = doc::NumRef{1, 0};
    return doc::Block(std::move(p));
  };
  const auto plain = [](std::string_view text, Gone gone = Gone::Nothing) { return doc::Block(text_para(text, gone)); };
  std::vector<ListCase> cases;
  cases.push_back({"an item joined to the next by a deleted break",
                   {item("one"), item("two", Gone::Break), item("three"), item("four")},
                   caret(2, 2),
                   caret(1, 5)});
  cases.push_back({"the same past a table deleted whole",
                   {item("one"), item("two", Gone::Break), one_cell("cell", true), item("three"), item("four")},
                   caret(3, 2),
                   caret(1, 5)});
  cases.push_back({"an item deleted whole runs on into the next",
                   {item("one"), item("two", Gone::Whole), item("three"), item("four")},
                   caret(2, 2),
                   caret(1, 2)});
  cases.push_back({"a paragraph outside the list joined to an item moves with it",
                   {item("one"), item("two", Gone::Break), plain("plain"), item("three"), item("four")},
                   caret(1, 1),
                   caret(1, 1)});
  cases.push_back({"an item past a table deleted whole continues the list",
                   {item("one"), item("two"), one_cell("cell", true), item("three")},
                   caret(1, 1),
                   caret(1, 1)});
  cases.push_back({"a paragraph outside the list stops the walk where its break stays",
                   {item("one"), item("two"), plain("plain", Gone::Text), plain("after"), item("three")},
                   caret(1, 1),
                   caret(1, 1)});
  for (ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    doc::Document d = with_bob();
    ASSERT_EQ(d.numbering.add_list(doc::ListKind::Number), 1u);
    for (doc::Block& b : c.blocks) d.body.push_back(doc::make_block(std::move(b)));
    const std::string set = R"(para.setNumberingValue={"value":5})";
    expect_as_read(d, {c.tracked_caret, set}, {c.read_caret, set});
  }
}

// ------------------------------------------------------------ drawing a table

// A stroke that lands in a table deleted whole, which the page still shows
// under tracking, draws the new table where the reader's text stands:
// after the paragraph before it (past another table deleted whole), as the
// same stroke drawn right of that paragraph's end does on the document as
// read.
TEST(SeenReading, ATableDrawnAtATableDeletedWholeGoesWhereTheReaderSeesText) {
  doc::Document d = with_bob();
  d.body.push_back(doc::para_block(text_para("Before")));
  d.body.push_back(doc::make_block(one_cell("cell", true)));
  d.body.push_back(doc::make_block(one_cell("more", true)));
  doc::Paragraph after = text_para("After");
  // The paragraph after the tables starts a page: a stroke started in the
  // room at the foot of the first page lands in the last table there.
  after.props.make_mut().page_break_before = true;
  d.body.push_back(doc::para_block(std::move(after)));
  Session probe = paged(d);
  const std::shared_ptr<const PageLayout> laid = probe.layout();
  ASSERT_TRUE(laid);
  const std::optional<doc::Pos> lands = laid->hit(0, 100, 600, doc::StoryRef::body());
  ASSERT_TRUE(lands && lands->path.size() == 4 && lands->path[0] == 2) << "the stroke lands outside the second table";
  // The box is the same on both pages: x 100 to 300, y 600 to 660.
  expect_as_read(d, {R"(table.draw={"page":0,"x0":100,"y0":600,"x1":300,"y1":660})"},
                 {R"(table.draw={"page":0,"x0":300,"y0":600,"x1":100,"y1":660})"});
}

// A table deleted whole is no table to the pen under tracking, though the
// page shows it: a rectangle started on top of its cell draws a new table
// where the reader's text stands, as the same rectangle drawn from right
// of the paragraph before it does on the document as read; a line across
// its cell splits nothing there, as on the document as read, where no
// table stands. With tracking off the pen splits its cell as any other.
TEST(SeenReading, ThePenTakesNoTableDeletedWholeForATable) {
  doc::Document d = with_bob();
  d.body.push_back(doc::para_block(text_para("Before")));
  d.body.push_back(doc::make_block(one_cell("cell", true)));
  d.body.push_back(doc::para_block(text_para("After")));
  Session probe = paged(d);
  const std::shared_ptr<const PageLayout> laid = probe.layout();
  const layout::page::DocLayout* pages = laid ? laid->doc_layout() : nullptr;
  ASSERT_TRUE(pages && !pages->pages.empty());
  const std::vector<cmd::table::CellBox> cells = cmd::table::cell_boxes(pages->pages[0].items);
  ASSERT_EQ(cells.size(), 1u);
  const geom::Rect cell = cells[0].rect;
  const std::optional<CaretPlace> before = laid->caret_on(doc::Pos::body(0, 0), 0);
  ASSERT_TRUE(before);
  const float x = cell.x + 10;
  const float y = cell.y + cell.h / 2;
  const float line = before->y + before->height / 2;
  expect_as_read(d, {fmt::format(R"(table.draw={{"page":0,"x0":{},"y0":{},"x1":{},"y1":{}}})", x, y, x + 200, y + 60)},
                 {fmt::format(R"(table.draw={{"page":0,"x0":{},"y0":{},"x1":{},"y1":{}}})", x + 200, line, x,
                              line + 60)});

  const std::string down = fmt::format(R"({{"page":0,"x0":{},"y0":{},"x1":{},"y1":{}}})", cell.x + cell.w / 2,
                                       cell.y + 1, cell.x + cell.w / 2, cell.y + cell.h - 1);
  Session tracked = paged(d);
  tracked.doc.settings.track_changes = true;
  const doc::Document kept = tracked.doc;
  auto split = tracked.run("table.draw", params(down));
  ASSERT_FALSE(split);
  EXPECT_EQ(split.error().to_string(),
            "draw a rectangle (at least 12 pt each way) outside a table, or a straight horizontal or vertical line "
            "across table cells");
  EXPECT_EQ(whole_difference(tracked.doc, kept), "");

  Session untracked = paged(d);
  ASSERT_TRUE(untracked.run("table.draw", params(down)));
  const doc::Table* t = untracked.doc.body[1]->table();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->rows[0].cells.size(), 2u);
}

// ------------------------------------------------------------ deleting rows

// The marks of a table's rows, nested tables' rows in brackets after the
// row holding them: "D" deleted, "I" inserted, "-" neither.
std::string row_marks(const doc::Table& t) {
  std::string out;
  for (const doc::Row& row : t.rows) {
    out += row.props.del ? "D" : row.props.ins ? "I" : "-";
    for (const doc::Cell& cell : row.cells) {
      for (const Arc<doc::Block>& b : cell.blocks) {
        if (const doc::Table* inner = b->table()) out += "[" + row_marks(*inner) + "]";
      }
    }
  }
  return out;
}

// "Before", a table of two rows whose first cell holds a nested table
// between two paragraphs, "After".
doc::Document nested() {
  doc::Document d;
  d.body.clear();
  d.body.push_back(doc::para_block(text_para("Before")));
  doc::Table t = doc::Table::make(2, 1, 200);
  doc::BlockList& cell = t.rows[0].cells[0].blocks;
  cell.clear();
  cell.push_back(doc::para_block(text_para("a")));
  cell.push_back(doc::make_block(one_cell("n", false)));
  cell.push_back(doc::para_block(text_para("b")));
  t.rows[1].cells[0].blocks.clear();
  t.rows[1].cells[0].blocks.push_back(doc::para_block(text_para("second")));
  d.body.push_back(doc::make_block(doc::Block(std::move(t))));
  d.body.push_back(doc::para_block(text_para("After")));
  return d;
}

// Rows go one way under tracking whichever command deletes them: the
// table command, or text deleted over the table whole. A row the user
// inserted goes for real; every other row, nested tables' rows too, is
// marked deleted.
TEST(SeenReading, RowsDeletedUnderTrackingFollowOneRuleWhateverDeletesThem) {
  const std::string own_row = R"(table.insertRowBelow)";
  struct Way {
    std::string name;
    Steps steps;
  };
  const std::vector<Way> ways = {
      {"the table command", {caret("1,1,0,0", 0), "table.deleteTable"}},
      {"text deleted over the table", {range("0", 6, "2", 0), "text.delete"}},
      {"the rows selected and cut", {range("1,0,0,0", 0, "1,1,0,0", 6), "edit.cut"}},
  };
  for (const bool with_own_row : {false, true}) {
    std::string first_marks;
    for (const Way& way : ways) {
      SCOPED_TRACE(way.name + (with_own_row ? ", with a row the user inserted" : ""));
      Steps steps = {std::string(TRACK)};
      if (with_own_row) {
        // The new row is the second; the old second row is the third.
        steps.push_back(caret("1,0,0,0", 0));
        steps.push_back(own_row);
      }
      for (const std::string& step : way.steps) {
        // The steps name the second row by its place before the new row.
        std::string moved = step;
        if (with_own_row) {
          for (size_t at = moved.find("[1,1,"); at != std::string::npos; at = moved.find("[1,1,", at + 1)) {
            moved.replace(at, 5, "[1,2,");
          }
        }
        steps.push_back(moved);
      }
      Session t = paged(nested());
      run_steps(t, steps, "tracked");
      const doc::Table* table = t.doc.table(doc::StoryRef::body(), doc::Path({1}));
      ASSERT_TRUE(table);
      const std::string marks = row_marks(*table);
      EXPECT_EQ(marks, "D[D]D");
      if (first_marks.empty()) first_marks = marks;
      EXPECT_EQ(marks, first_marks) << "another rule than the table command's";
      // Accepted, the table goes as untracked; rejected, it is all back.
      Session u = paged(nested());
      Steps untracked(steps.begin() + 1, steps.end());
      run_steps(u, untracked, "untracked");
      EXPECT_EQ(rule_broken(t.doc, u.doc, nested()), "");
    }
  }
}

// Text deleted over a table whose rows a reviewer deleted already, from a
// paragraph deleted whole before it: the paragraph then joins the one
// after the table and shows its properties once accepted, as the table
// command leaves it.
TEST(SeenReading, DeletingTextOverATableDeletedWholeJoinsAsTheReaderSees) {
  doc::Document d = with_bob();
  doc::Paragraph head = text_para("Heading");
  head.props.make_mut().style = std::string("Heading1");
  d.body.push_back(doc::para_block(std::move(head)));
  d.body.push_back(doc::make_block(one_cell("cell", true)));
  d.body.push_back(doc::para_block(text_para("After")));
  expect_as_read(d, {range("0", 0, "2", 2), "text.delete"}, {range("0", 0, "1", 2), "text.delete"});
  expect_as_read(d, {caret("0", 7), "text.delete"}, {caret("0", 7), "text.delete"});
}

// ------------------------------------------------------------ linking

// Linking selected text under tracking deletes it and inserts a linked
// copy: the copy is what a reader sees, so paragraphs a deleted break
// joins come back as one, and deleted text, rows and tables stay out.
TEST(SeenReading, LinkingTrackedTextCopiesWhatAReaderSees) {
  const std::string link = R"(insert.link={"url":"https://example.com/"})";
  struct LinkCase {
    std::string name;
    std::vector<doc::Block> blocks;
    Steps tracked;
    Steps read;
  };
  std::vector<LinkCase> cases;
  cases.push_back({"text over a deleted break",
                   {doc::Block(text_para("ab", Gone::Break)), doc::Block(text_para("cd")), doc::Block(text_para("end"))},
                   {range("0", 0, "1", 2), link},
                   {range("0", 0, "0", 4), link}});
  cases.push_back({"text over a table deleted whole, past deleted text",
                   {doc::Block(text_para("ab", Gone::Break)), one_cell("gone", true), doc::Block(text_para("xy", Gone::Text)),
                    doc::Block(text_para("cd"))},
                   {range("0", 1, "3", 1), link},
                   {range("0", 1, "1", 1), link}});
  for (LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    doc::Document d = with_bob();
    for (doc::Block& b : c.blocks) d.body.push_back(doc::make_block(std::move(b)));
    expect_as_read(d, c.tracked, c.read);
  }
}

// ------------------------------------------------------------ tracked moves

// A sentence moved under tracking, then partly deleted by another
// reviewer: answering the move, alone or with the rest, one by one or all
// at once, gives what the same edits give untracked, or the original.
TEST(SeenReading, AMoveAnsweredWithADeletionInsideItReadsAsTheUntrackedEdits) {
  const doc::Document original = test::document({"First part here. Second one here.", "Other paragraph."});
  const Steps move = {range("0", 17, "0", 33), "edit.cut", caret("1", 0), "edit.paste"};
  const Steps bob = {range("1", 7, "1", 11), "text.delete"};
  Session t = session_over(original);
  run_steps(t, {std::string(TRACK)}, "tracking");
  run_steps(t, move, "moving");
  ASSERT_FALSE(cmd::review::changes(t.doc).empty());
  t.user_name = "Bob";
  run_steps(t, bob, "Bob's deletion");
  Session u = session_over(original);
  run_steps(u, move, "untracked move");
  run_steps(u, bob, "untracked deletion");
  ASSERT_NE(whole_difference(u.doc, original), "") << "the edits change nothing";
  EXPECT_EQ(rule_broken(t.doc, u.doc, original), "");
  EXPECT_EQ(rule_broken(t.doc, u.doc, original, Answering::OneByOne), "");
  EXPECT_EQ(rule_broken(t.doc, u.doc, original, Answering::SelectedWhole), "");
  const size_t count = cmd::review::changes(t.doc).size();
  for (size_t k = 0; k < count; ++k) {
    for (const bool accept : {true, false}) {
      SCOPED_TRACE(fmt::format("change {} answered first, {}", k, accept ? "accepted" : "rejected"));
      EXPECT_EQ(answer_difference(one_then_all(t.doc, k, accept), accept ? u.doc : original, accept), "");
    }
  }
}

// ------------------------------------------------------------ the reading block by block

// Random block lists: paragraphs with deleted text and breaks, tables
// deleted whole or not. Read block by block, each paragraph starts a seen
// paragraph and shows the properties the reading by paths says.
TEST(SeenReading, ReadingBlockByBlockTellsWhatTheReadingByPathsTells) {
  const SeedRun seeds("BRIVEL_SEEN_READING_SEEDS", 300, "BRIVEL_SEEN_READING_SEED");
  const doc::StoryRef body = doc::StoryRef::body();
  for (uint64_t n = 1; n <= seeds.count; ++n) {
    const uint64_t seed = seeds.seed(n, [](uint64_t k) { return k * 7919; });
    SCOPED_TRACE(seeds.replay(seed));
    Rng rng(seed);
    doc::Document d = with_bob();
    const size_t blocks = 1 + pick(rng, 10);
    for (size_t k = 0; k < blocks; ++k) {
      if (pick(rng, 4) == 0) {
        d.body.push_back(doc::make_block(one_cell("c", pick(rng, 2) == 0)));
        continue;
      }
      static constexpr Gone GONE[] = {Gone::Nothing, Gone::Text, Gone::Break, Gone::Whole};
      doc::Paragraph p = text_para(pick(rng, 5) == 0 ? "" : "t", GONE[pick(rng, 4)]);
      p.props.make_mut().indent_left = static_cast<float>(k);
      d.body.push_back(doc::para_block(std::move(p)));
    }
    d.body.push_back(doc::para_block(text_para("end")));
    cmd::SeenList list;
    for (uint32_t i = 0; i < d.body.size(); ++i) {
      const doc::Path path({i});
      const cmd::SeenList::Read read = list.next(*d.body[i]);
      EXPECT_EQ(read.unseen, cmd::unseen_table(*d.body[i])) << "block " << i;
      const doc::Paragraph* para = d.body[i]->para();
      if (!para) continue;
      EXPECT_EQ(read.starts, cmd::starts_seen(d, body, path)) << "paragraph " << i;
      EXPECT_EQ(*list.shown(), *cmd::seen_props(d, body, path)) << "paragraph " << i;
      // Nothing seen before the paragraph's start, or its end, in the seen
      // paragraph: no seen text in the paragraphs joined to it before it.
      bool none_before = true;
      for (uint32_t k = cmd::seen_first(d, body, path)[0]; k < i; ++k) {
        if (const doc::Paragraph* p = d.body[k]->para()) none_before = none_before && cmd::unseen_text(*p);
      }
      EXPECT_EQ(cmd::seen_from_start(d, doc::Pos{body, path, 0}), none_before) << "paragraph " << i;
      EXPECT_EQ(cmd::seen_from_start(d, doc::Pos{body, path, para->text.size()}),
                none_before && cmd::unseen_text(*para))
          << "the end of paragraph " << i;
    }
  }
}

}  // namespace seen_reading
}  // namespace brivel::engine
