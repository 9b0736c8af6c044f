// Comparing documents whose tables come and go: accepting every change
// gives the revised document's blocks, rejecting every change the
// original's, tables included, both straight after the comparison and
// after a round through Word. The files in data/tables/ were made by pandoc
// (make_fixtures.sh there); data/tables/blocks.json holds pandoc's reading
// of each, which the results are held against.

#include "doc/document/document.h"
#include "engine/cmd/review/review.h"
#include "engine/io/io.h"
#include "json/reader.h"
#include "tools_support.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace brivel::engine {
namespace {

using namespace tools_test;

// A file in data/tables/ (not named `data`: with a std::string argument,
// lookup would find std::data instead).
std::string fixture(std::string_view name) { return std::string(BRIVEL_TOOLS_DATA) + "/tables/" + std::string(name); }

// The blocks as the committed readings hold them: a paragraph its text
// (empty ones left out), a table its rows of cells of blocks.
json::Value blocks_of(const doc::BlockList& blocks) {
  json::Value out = json::Value::array();
  for (const Arc<doc::Block>& block : blocks) {
    if (const doc::Paragraph* para = block->para()) {
      std::string text = para->plain_text();
      if (!text.empty()) out.push(json::Value(std::move(text)));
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

json::Value pandoc_readings() {
  std::ifstream in(fixture("blocks.json"), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return MUST(json::parse(text.str()));
}

struct Folder {
  std::filesystem::path path;
  Folder() {
    path = std::filesystem::temp_directory_path() /
           ("brivel-compare-tables-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
};

// A session holding the comparison of two of the files.
Session compared(std::string_view command, std::string_view original, std::string_view revised) {
  Session s = real_session({"x"});
  json::Value p = json::Value::object({{"original", json::Value(fixture(std::string(original) + ".docx"))},
                                       {"path", json::Value(fixture(std::string(revised) + ".docx"))}});
  auto r = s.run(command, p);
  EXPECT_TRUE(r) << (r ? "" : r.error().to_string());
  return s;
}

struct Case {
  const char* original;
  const char* revised;
};

constexpr Case CASES[] = {
    {"table", "plain"},          // a table removed
    {"plain", "table"},          // a table added
    {"table", "table_changed"},  // a cell's text changed
    {"nested", "plain"},         // a table holding a table removed
    {"plain", "words"},          // paragraphs only
};

TEST(CompareTables, AcceptingGivesTheRevisedBlocksRejectingTheOriginal) {
  const json::Value readings = pandoc_readings();
  Folder folder;
  for (const char* command : {"review.compare", "review.combine"}) {
    for (const Case& c : CASES) {
      SCOPED_TRACE(std::string(command) + " " + c.original + " -> " + c.revised);
      Session s = compared(command, c.original, c.revised);
      // Through Word and back: the rows' insertions and deletions are kept.
      const std::string saved = (folder.path / "compared.docx").string();
      ASSERT_TRUE(io::save_path(saved, s.doc));
      const doc::Document reread = MUST(io::open_path(saved));
      for (const bool accept : {true, false}) {
        const json::Value& want = *readings.get(accept ? c.revised : c.original);
        for (const doc::Document* start : std::array<const doc::Document*, 2>{&s.doc, &reread}) {
          Session resolved = real_session({"x"});
          resolved.doc = *start;
          ASSERT_TRUE(resolved.run(accept ? "review.acceptAll" : "review.rejectAll", params("{}")));
          EXPECT_EQ(blocks_of(resolved.doc.body).to_compact(), want.to_compact())
              << (accept ? "accepted" : "rejected") << (start == &s.doc ? "" : " after Word");
          EXPECT_EQ(outcome(resolved, "review.changes"), "[]");
        }
      }
    }
  }
}

// Each row of a table that is only on one side is marked, and the list of
// changes names it once, where the row begins, its cells' text with it.
TEST(CompareTables, AWholeTableIsMarkedRowByRow) {
  struct Expect {
    Case files;
    const char* kind;
  } cases[] = {{{"table", "plain"}, "delete"}, {{"plain", "table"}, "insert"}};
  for (const Expect& e : cases) {
    SCOPED_TRACE(e.kind);
    Session s = compared("review.compare", e.files.original, e.files.revised);
    const doc::Table* table = s.doc.body[1]->table();
    ASSERT_TRUE(table);
    for (const doc::Row& row : table->rows) {
      EXPECT_EQ(row.props.ins.has_value(), std::string_view(e.kind) == "insert");
      EXPECT_EQ(row.props.del.has_value(), std::string_view(e.kind) == "delete");
    }
    std::vector<std::string> row_entries;
    for (const cmd::review::Change& change : cmd::review::changes(s.doc)) {
      if (change.start.off == 0 && change.start.path.size() == 4) {
        row_entries.push_back(change.kind + " " + change.start.path.to_string());
      }
    }
    const std::string k = e.kind;
    EXPECT_EQ(row_entries, (std::vector<std::string>{k + " " + doc::Path{1, 0, 0, 0}.to_string(),
                                                      k + " " + doc::Path{1, 1, 0, 0}.to_string()}));
  }
}

// At the caret, one step resolves a row with its cells' text: the row goes
// (the table with its last row), or stays without a mark.
TEST(CompareTables, RowsResolveAtTheCaretInOneStep) {
  Session s = compared("review.compare", "table", "plain");
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{1, 1, 0, 0}, 0});
  ASSERT_TRUE(s.run("review.accept", params("{}")));
  ASSERT_TRUE(s.doc.body[1]->table());
  EXPECT_EQ(s.doc.body[1]->table()->rows.size(), 1u);
  ASSERT_TRUE(s.run("review.acceptAll", params("{}")));
  EXPECT_EQ(blocks_of(s.doc.body).to_compact(), R"(["Alpha beta gamma.","End para."])");

  Session kept = compared("review.compare", "plain", "table");
  kept.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 0}, 0});
  ASSERT_TRUE(kept.run("review.accept", params("{}")));
  const doc::Row& row = kept.doc.body[1]->table()->rows[0];
  EXPECT_FALSE(row.props.ins);
  for (const doc::Cell& cell : row.cells) {
    const doc::Paragraph* para = cell.blocks[0]->para();
    ASSERT_NE(para, nullptr);
    EXPECT_FALSE(para->mark->ins);
    for (const doc::Run& run : para->runs) EXPECT_FALSE(run.props->ins);
  }
}

}  // namespace
}  // namespace brivel::engine
