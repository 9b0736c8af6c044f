// Comparing documents where paragraphs and tables are added together (a
// paragraph then a table, a table then a paragraph, several of each, a
// table at the very end), both ways round. Accepting every change gives the
// revised document and rejecting every change the original, block for
// block, empty paragraphs included; so does resolving one listed change
// after another, at the caret or after the walk, and one step at a row
// resolves the row. The files in data/added/ were made by pandoc, and
// data/added/lo_blocks.json holds LibreOffice's readings of them and of
// its own Accept All and Reject All of our saved comparisons
// (make_fixtures.sh there).

#include "doc/document/document.h"
#include "docx/docx.h"
#include "docx/write/write.h"
#include "engine/cmd/review/review.h"
#include "engine/io/io.h"
#include "json/reader.h"
#include "tools_support.h"

#include <array>
#include <fstream>
#include <set>
#include <sstream>

namespace brivel::engine {
namespace {

using namespace tools_test;

std::string fixture(std::string_view name) { return std::string(BRIVEL_TOOLS_DATA) + "/added/" + std::string(name); }

// The blocks as LibreOffice's readings hold them: a paragraph its text,
// empty ones too, a table its rows of cells of blocks.
json::Value blocks_of(const doc::BlockList& blocks) {
  json::Value out = json::Value::array();
  for (const Arc<doc::Block>& block : blocks) {
    if (const doc::Paragraph* para = block->para()) {
      out.push(json::Value(para->plain_text()));
    } else if (const doc::Table* table = block->table()) {
      json::Value rows = json::Value::array();
      for (const doc::Row& row : table->rows) {
        json::Value cells = json::Value::array();
        for (const doc::Cell& cell : row.cells) cells.push(blocks_of(cell.blocks));
        rows.push(std::move(cells));
      }
      out.push(std::move(rows));
    }
  }
  return out;
}

const json::Value& readings() {
  static const json::Value values = [] {
    std::ifstream in(fixture("lo_blocks.json"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return MUST(json::parse(text.str()));
  }();
  return values;
}

struct Case {
  const char* original;
  const char* revised;
};

// Each pair of files, both ways round.
std::vector<Case> cases() {
  const Case pairs[] = {{"a", "para_table"}, {"a", "table_para"}, {"a", "several"}, {"intro", "table_end"}};
  std::vector<Case> out;
  for (const Case& c : pairs) {
    out.push_back(c);
    out.push_back(Case{c.revised, c.original});
  }
  return out;
}

Session compared(const Case& c) {
  Session s = real_session({"x"});
  json::Value p = json::Value::object({{"original", json::Value(fixture(std::string(c.original) + ".docx"))},
                                       {"path", json::Value(fixture(std::string(c.revised) + ".docx"))}});
  auto r = s.run("review.compare", p);
  EXPECT_TRUE(r) << (r ? "" : r.error().to_string());
  return s;
}

std::string pair_name(const Case& c) { return std::string(c.original) + ">" + c.revised; }

// The blocks of one of the files as read here.
std::string want_of(const Case& c, bool accept) {
  const doc::Document d = MUST(io::open_path(fixture(std::string(accept ? c.revised : c.original) + ".docx")));
  return blocks_of(d.body).to_compact();
}

// Where LibreOffice keeps an empty paragraph that the document it resolves
// to does not have. A paragraph between two tables that go: its break
// cannot join a table, and no break before it can take its mark (there is
// none), so LibreOffice leaves it empty; we remove it with its change. A
// table at the end of the body that goes: our saved file, as Word's, ends
// with a paragraph after the table (so does our reading of pandoc's file,
// which ends with the table), and LibreOffice keeps that paragraph after
// removing the table instead of joining it with the one before.
const std::set<std::string> LIBREOFFICE_OWN = {"a>several reject", "several>a accept", "intro>table_end reject",
                                               "table_end>intro accept"};

// The blocks without empty top-level paragraphs.
json::Value without_empty(const json::Value& blocks) {
  json::Value out = json::Value::array();
  for (const json::Value& b : *blocks.as_array()) {
    if (b.as_string() && b.as_string()->empty()) continue;
    out.push(b);
  }
  return out;
}

TEST(CompareAdded, AllResolvesToOneSideBlockForBlockAsLibreOfficeDoes) {
  for (const Case& c : cases()) {
    Session s = compared(c);
    const doc::Document reread =
        MUST(docx::read::read(MUST(docx::write::write_as(s.doc, docx::Flavor::Document))));
    for (const bool accept : {true, false}) {
      SCOPED_TRACE(pair_name(c) + (accept ? " accepted" : " rejected"));
      // LibreOffice's Accept All and Reject All of the saved comparison.
      const json::Value* peer = readings().get("compared")->get(pair_name(c));
      ASSERT_NE(peer, nullptr);
      const json::Value& theirs = *peer->get(accept ? "accept" : "reject");
      const json::Value ours = MUST(json::parse(want_of(c, accept)));
      if (LIBREOFFICE_OWN.contains(pair_name(c) + (accept ? " accept" : " reject"))) {
        EXPECT_NE(theirs, ours);
        EXPECT_EQ(without_empty(theirs).to_compact(), without_empty(ours).to_compact());
      } else {
        EXPECT_EQ(theirs.to_compact(), ours.to_compact());
      }
      for (const doc::Document* start : std::array<const doc::Document*, 2>{&s.doc, &reread}) {
        Session resolved = real_session({"x"});
        resolved.doc = *start;
        resolved.clamp_selection();
        ASSERT_TRUE(resolved.run(accept ? "review.acceptAll" : "review.rejectAll", params("{}")));
        EXPECT_EQ(blocks_of(resolved.doc.body).to_compact(), want_of(c, accept))
            << (start == &s.doc ? "" : "after Word");
        EXPECT_EQ(outcome(resolved, "review.changes"), "[]");
      }
    }
  }
}

// One listed change after another, each in one step: the list shrinks
// with every step and ends empty, with the same blocks as resolving all.
TEST(CompareAdded, OneChangeAtATimeResolvesToTheSameBlocks) {
  for (const Case& c : cases()) {
    for (const bool accept : {true, false}) {
      for (const bool walk : {false, true}) {
        SCOPED_TRACE(pair_name(c) + (accept ? " accepted" : " rejected") + (walk ? " after the walk" : " at the caret"));
        Session s = compared(c);
        size_t left = cmd::review::changes(s.doc).size();
        ASSERT_GT(left, 0u);
        while (left > 0) {
          const cmd::review::Change first = cmd::review::changes(s.doc).front();
          if (walk) {
            s.sel = Selection::caret(s.doc.start_of(doc::StoryRef::body()));
            ASSERT_TRUE(s.run("review.nextChange", params("{}")));
          } else {
            s.sel = Selection::caret(first.start);
          }
          ASSERT_TRUE(s.run(accept ? "review.accept" : "review.reject", params("{}")));
          const size_t now = cmd::review::changes(s.doc).size();
          ASSERT_LT(now, left) << outcome(s, "review.changes");
          left = now;
        }
        EXPECT_EQ(blocks_of(s.doc.body).to_compact(), want_of(c, accept));
      }
    }
  }
}

// At a compared row, one step resolves the row with its cells' text.
TEST(CompareAdded, OneStepAtARowResolvesTheRow) {
  for (const Case& c : {Case{"a", "para_table"}, Case{"para_table", "a"}}) {
    for (const bool accept : {true, false}) {
      SCOPED_TRACE(pair_name(c) + (accept ? " accepted" : " rejected"));
      Session s = compared(c);
      const doc::Table* table = s.doc.body[2]->table();
      ASSERT_NE(table, nullptr);
      ASSERT_EQ(table->rows.size(), 2u);
      const size_t before = cmd::review::changes(s.doc).size();
      s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{2, 1, 1, 0}, 1});
      ASSERT_TRUE(s.run(accept ? "review.accept" : "review.reject", params("{}")));
      EXPECT_EQ(cmd::review::changes(s.doc).size(), before - 1) << outcome(s, "review.changes");
      // The row goes when its insertion is rejected or its deletion accepted.
      const bool inserted = std::string_view(c.original) == "a";
      const bool goes = inserted != accept;
      ASSERT_NE(s.doc.body[2]->table(), nullptr);
      EXPECT_EQ(s.doc.body[2]->table()->rows.size(), goes ? 1u : 2u);
      if (!goes) {
        // What stays carries no mark of the row's change.
        EXPECT_EQ(blocks_of(s.doc.body[2]->table()->rows[1].cells[1].blocks).to_compact(), R"(["B2"])");
        const doc::Paragraph* cell = s.doc.para(doc::StoryRef::body(), doc::Path{2, 1, 1, 0});
        ASSERT_NE(cell, nullptr);
        EXPECT_FALSE(cell->mark->ins || cell->mark->del);
        EXPECT_FALSE(cell->runs.front().props->ins || cell->runs.front().props->del);
      }
    }
  }
}

}  // namespace
}  // namespace brivel::engine
