// Converting text to a table keeps what the paragraphs hold: links,
// bookmarks, comment anchors, note references, fields and content
// controls go into the cells with their text; and a table made inside a
// cell fits that cell.

#include "base/try.h"
#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/table/table.h"
#include "docx/docx.h"
#include "docx/write/write.h"
#include "json/codec.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace brivel::engine::from_text_keeps {
namespace {

using namespace cmd_test;

// How many objects of each kind the blocks hold, tables descended, and the
// bytes carrying a link.
struct Census {
  // Keyed by the variant index of each object's value. A kind that doesn't occur has no entry, so
  // two censuses match only if they hold the same kinds in the same numbers.
  std::map<size_t, size_t> kinds;
  // A sum of run lengths, so a link cut into several runs by the conversion still gives the same
  // total.
  uint64_t linked = 0;
  std::string letters;  // the text without white space or separators

  friend bool operator==(const Census&, const Census&) = default;
};

// Adds to the census it is given, so one census can gather any number of paragraphs. The letters
// are appended in reading order, which makes a swap of two cells show up as well as a loss.
void count_para(const doc::Paragraph& p, Census& c) {
  for (const doc::InlineObject& o : p.objects) ++c.kinds[o.value.index()];
  for (const doc::RunRange& r : p.run_ranges()) {
    if (r.props->link) c.linked += r.range.end - r.range.start;
  }
  // A conversion uses up its separators, so spaces, tabs and commas can't be compared before and
  // after. Commas are dropped even when the tab separates, which lets one census serve both kinds
  // of conversion: "beta,gamma" counts as "betagamma" either way.
  for (char ch : p.text) {
    if (ch != ' ' && ch != '\t' && ch != ',') c.letters += ch;
  }
}

// Goes down through rows and cells by calling itself, so text counts the same whether it stands in
// the body or in a table at any depth. This is what makes the census before a conversion
// comparable with the one after it.
void count_blocks(const doc::BlockList& blocks, Census& c) {
  for (const Arc<doc::Block>& b : blocks) {
    if (const doc::Paragraph* p = b->para()) {
      count_para(*p, c);
    } else if (const doc::Table* t = b->table()) {
      for (const doc::Row& row : t->rows) {
        for (const doc::Cell& cell : row.cells) count_blocks(cell.blocks, c);
      }
    }
  }
}

Census census(const doc::Document& d) {
  Census c;
  count_blocks(d.body, c);
  return c;
}

// The positions are left out because a conversion moves them into cells, and the names are sorted
// so that the order in which the document lists them doesn't matter.
std::vector<std::string> bookmark_names(const doc::Document& d) {
  std::vector<std::string> names;
  for (const auto& [name, pos] : d.bookmarks()) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// A failed ASSERT leaves only this helper. The failure is recorded with the command and its
// parameters, but the calling test goes on to its next line.
void run(Session& s, std::string_view id, std::string_view p) {
  auto r = s.run(id, params(p));
  ASSERT_TRUE(r) << id << " " << p << ": " << r.error().to_string();
}

// Offsets are byte counts in the paragraph's text. A block that holds no paragraph gives offset 0.
doc::Pos end_of_body_para(const Session& s, uint32_t block) {
  const doc::Paragraph* p = s.doc.para(doc::StoryRef::body(), doc::Path::top(block));
  return doc::Pos::body(block, p ? p->text.size() : 0);
}

// The reported session: a link, a bookmark, a comment, a footnote, a check
// box and a rich-text control in tab-separated paragraphs.
Session rich_session() {
  Session s = real_session({"", "after"});
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  run(s, "text.insert", R"({"text":" lead\t"})");
  run(s, "insert.link", R"({"url":"http://example.org","text":"Gamma"})");
  run(s, "text.insert", R"({"text":" word\tends here"})");
  // The last four bytes are "here", so the bookmark lies wholly in the third cell to be.
  s.sel = Selection{doc::Pos::body(0, end_of_body_para(s, 0).off - 4), end_of_body_para(s, 0)};
  run(s, "insert.bookmark", R"({"name":"bm1"})");
  // Bytes 1 to 5 are "lead"; byte 0 is the space typed before it.
  s.sel = Selection{doc::Pos::body(0, 1), doc::Pos::body(0, 5)};
  run(s, "review.newComment", R"({"text":"on lead"})");
  // The comment left the selection on "lead" near the start, so the caret must go back to the end
  // before more text is typed.
  s.sel = Selection::caret(end_of_body_para(s, 0));
  run(s, "text.insert", R"({"text":"\tnote"})");
  run(s, "references.footnote", R"({"text":"the note"})");
  s.sel = Selection::caret(end_of_body_para(s, 0));
  run(s, "text.insert", R"({"text":"\tbox "})");
  run(s, "developer.checkBox", R"({"tag":"cb"})");
  s.sel = Selection::caret(end_of_body_para(s, 0));
  run(s, "developer.richText", R"({"tag":"rt"})");
  // The caret is deliberately not moved after the control is made: the text has to go inside it,
  // so that its tab is one the conversion must not split at.
  run(s, "text.insert", R"({"text":"in\tcontrol"})");
  // A bare caret is enough for the conversion to take the whole paragraph, and only that one:
  // "after" gets no row.
  s.sel = Selection{doc::Pos::body(0, 0), doc::Pos::body(0, 0)};
  return s;
}

TEST(TextToTableKeeps, EveryObjectAnchorAndMarkGoesIntoTheCells) {
  Session s = rich_session();
  const Census before = census(s.doc);
  const std::string original = json::to_compact(s.doc);
  run(s, "table.fromText", "{}");

  const doc::Table* t = s.doc.table(doc::StoryRef::body(), doc::Path::top(0));
  ASSERT_NE(t, nullptr);
  // " lead", "Gamma word", "ends here", "note[ref]" and "box [box][control]",
  // the tab inside the control staying there.
  ASSERT_EQ(t->rows.size(), 1u);
  // Four tabs stand outside the control and give five cells. Splitting at the control's own tab
  // would give six.
  EXPECT_EQ(t->rows[0].cells.size(), 5u);
  EXPECT_EQ(census(s.doc), before);
  EXPECT_EQ(bookmark_names(s.doc), std::vector<std::string>{"bm1"});
  // The census only counts things. These three commands look the bookmark and the controls up by
  // name and tag, which shows that the moved ones can still be found and used.
  EXPECT_TRUE(s.run("edit.goto", params(R"({"bookmark":"bm1"})")));
  EXPECT_TRUE(s.run("developer.toggleCheckBox", params(R"({"control":"cb"})")));
  EXPECT_TRUE(s.run("developer.control", params(R"({"control":"rt"})")));

  // Undo gives the paragraph back as it was.
  run(s, "edit.undo", "{}");
  // Two commands have changed the document since the snapshot, the conversion and the check box
  // toggle, so it takes two undos to get back to it.
  run(s, "edit.undo", "{}");
  EXPECT_EQ(json::to_compact(s.doc), original);
}

TEST(TextToTableKeeps, RefusedUnderTrackingAndAcrossTwoSectionBreaks) {
  Session s = real_session({"base\ttext"});
  run(s, "review.trackChanges", R"({"value":true})");
  run(s, "text.insert", R"({"text":" typed"})");
  const std::string before = json::to_compact(s.doc);
  EXPECT_EQ(outcome(s, "table.fromText"),
            "converting text to a table can't be tracked: turn off Track Changes to make this change");
  EXPECT_EQ(json::to_compact(s.doc), before);

  // One section break among the paragraphs stays, after the table; two
  // cannot both stay and are refused.
  Session one = real_session({"a\tb", "c", "d"});
  // The break is set on "c", the last of the two selected paragraphs, straight in the model and
  // before the selection is made.
  one.doc.body[1].make_mut().para()->section = doc::SectionProps{};
  select(one, 0, 0, 1, 1);
  run(one, "table.fromText", "{}");
  ASSERT_NE(one.doc.table(doc::StoryRef::body(), doc::Path::top(0)), nullptr);
  // The two converted paragraphs are now one table at block 0, so the paragraph at block 1 has to
  // carry the break.
  const doc::Paragraph* holder = one.doc.para(doc::StoryRef::body(), doc::Path::top(1));
  ASSERT_NE(holder, nullptr);
  EXPECT_TRUE(holder->section);

  Session two = real_session({"a", "b", "c"});
  two.doc.body[0].make_mut().para()->section = doc::SectionProps{};
  two.doc.body[1].make_mut().para()->section = doc::SectionProps{};
  select(two, 0, 0, 1, 1);
  EXPECT_EQ(outcome(two, "table.fromText"), "the selection holds more than one section break");
}

// Random paragraphs of words, separators, links, bookmarks, comments,
// footnotes, fields and controls, converted whole: every object, linked
// byte and letter is in the table, undo restores the document, and the
// saved table reads back with the same content.
TEST(TextToTableKeeps, RandomParagraphsKeepEverythingTheyHold) {
  // The variable sets how many seeds are run; without it there are 60.
  const char* env = std::getenv("BRIVEL_FROM_TEXT_SEEDS");
  const int seeds = env ? std::atoi(env) : 60;
  for (int seed = 1; seed <= seeds; ++seed) {
    std::mt19937 rng(static_cast<uint32_t>(seed));
    // Gives 0 to n - 1, so n must be above zero. The generator's sequence is fixed by the C++
    // standard, and taking a plain remainder keeps it the same on each platform, which a standard
    // distribution would not.
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    const int paras = 1 + pick(4);
    Session s = real_session({""});
    std::string script;
    // One counter serves both bookmarks and check boxes, so no name or tag comes up twice in a
    // document.
    int names = 0;
    for (int k = 0; k < paras; ++k) {
      if (k > 0) {
        s.sel = Selection::caret(end_of_body_para(s, static_cast<uint32_t>(k - 1)));
        run(s, "text.newParagraph", "{}");
      }
      const uint32_t block = static_cast<uint32_t>(k);
      const int steps = 1 + pick(7);
      for (int step = 0; step < steps; ++step) {
        // Set anew for each step, because the bookmark and comment steps leave four bytes selected
        // and a new control may hold the caret.
        s.sel = Selection::caret(end_of_body_para(s, block));
        const int kind = pick(9);
        script += std::to_string(kind);
        switch (kind) {
          case 0: run(s, "text.insert", R"({"text":" alpha "})"); break;
          case 1: run(s, "text.insert", R"({"text":"\t"})"); break;
          case 2: run(s, "insert.link", R"({"url":"http://example.org/x","text":"link"})"); break;
          case 3: {
            run(s, "text.insert", R"({"text":"mark"})");
            // "mark" has just been typed at the paragraph's end, so the four bytes before the end
            // are exactly that word.
            const doc::Pos end = end_of_body_para(s, block);
            s.sel = Selection{doc::Pos::body(block, end.off - 4), end};
            run(s, "insert.bookmark", fmt::format(R"({{"name":"b{}"}})", ++names));
            break;
          }
          case 4: {
            run(s, "text.insert", R"({"text":"said"})");
            const doc::Pos end = end_of_body_para(s, block);
            s.sel = Selection{doc::Pos::body(block, end.off - 4), end};
            run(s, "review.newComment", R"({"text":"c"})");
            break;
          }
          case 5: run(s, "references.footnote", R"({"text":"n"})"); break;
          case 6: run(s, "insert.field", R"({"instr":"PAGE","result":"1"})"); break;
          case 7: run(s, "developer.checkBox", fmt::format(R"({{"tag":"t{}"}})", ++names)); break;
          // Splits only when the comma is the separator; under the tab it has to stay in one cell.
          case 8: run(s, "text.insert", R"({"text":"beta,gamma"})"); break;
        }
      }
    }
    const Census before = census(s.doc);
    const std::vector<std::string> marks = bookmark_names(s.doc);
    const std::string original = json::to_compact(s.doc);
    const std::string trace = fmt::format("seed {} paragraphs {} steps {}", seed, paras, script);
    // The last paragraph is touched only at its start, yet it must be converted whole like the
    // others.
    select(s, 0, 0, static_cast<uint32_t>(paras - 1), 0);
    // Drawn from the same generator, so a seed fixes the separator along with the paragraphs.
    const bool comma = pick(2) == 0;
    // Run directly and not through the helper, so that a refusal stops the test here with the
    // trace that reproduces it.
    auto converted = s.run("table.fromText", params(comma ? R"({"separator":"comma"})" : "{}"));
    ASSERT_TRUE(converted) << trace << ": " << converted.error().to_string();
    EXPECT_EQ(census(s.doc), before) << trace;
    EXPECT_EQ(bookmark_names(s.doc), marks) << trace;

    auto bytes = docx::write::write_as(s.doc, docx::Flavor::Document);
    ASSERT_TRUE(bytes) << trace;
    auto reopened = docx::read::read(*bytes);
    ASSERT_TRUE(reopened) << trace;
    // After the round trip the letters, linked bytes and bookmark names are compared, but not the
    // counts of each object kind.
    EXPECT_EQ(census(*reopened).letters, before.letters) << trace;
    EXPECT_EQ(census(*reopened).linked, before.linked) << trace;
    EXPECT_EQ(bookmark_names(*reopened), marks) << trace;

    run(s, "edit.undo", "{}");
    EXPECT_EQ(json::to_compact(s.doc), original) << trace;
  }
}

// A table made inside a cell is as wide as the cell less its margins, so
// the outer table keeps its columns.
TEST(TableInCell, FitsTheCellItIsMadeIn) {
  struct Case {
    std::string_view command;
    std::string_view params;
  };
  // Each command runs with the caret in the outer table's first cell after "x\ty" was typed there,
  // which also gives the conversion something to split.
  const Case cases[] = {
      {"insert.table", R"({"rows":2,"cols":2})"},
      {"insert.spreadsheet", R"({"csv":"a,b,c\n1,2,3"})"},
      {"table.quick", R"({"kind":"matrix"})"},
      {"table.fromText", "{}"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"", "after"});
    run(s, "insert.table", R"({"rows":1,"cols":2})");
    const doc::Table* outer = s.doc.table(doc::StoryRef::body(), doc::Path::top(0));
    ASSERT_NE(outer, nullptr);
    // A copy, since the commands below edit the document and the table behind the pointer with it.
    const std::vector<float> grid = outer->grid;
    // The cell is one column wide and loses 5.4 on the left and on the right: a column of 200
    // would leave 189.2.
    const float room = grid[0] - 2 * 5.4f;
    run(s, "text.insert", R"({"text":"x\ty"})");
    run(s, c.command, c.params);
    const doc::Table* inner = nullptr;
    const doc::Table* now = s.doc.table(doc::StoryRef::body(), doc::Path::top(0));
    ASSERT_NE(now, nullptr) << c.command;
    // Keeps the first table found in the cell; the paragraphs around it give null and are passed
    // over.
    for (const Arc<doc::Block>& b : now->rows[0].cells[0].blocks) inner = inner ? inner : b->table();
    ASSERT_NE(inner, nullptr) << c.command;
    float width = 0;
    for (float w : inner->grid) width += w;
    // The inner widths are a sum of rounded floats, hence the tolerance. The outer grid below must
    // not have been touched at all, so it is compared exactly.
    EXPECT_NEAR(width, room, 0.01) << c.command;
    EXPECT_EQ(now->grid, grid) << c.command;
  }
}

}  // namespace
}  // namespace brivel::engine::from_text_keeps
