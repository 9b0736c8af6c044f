// Column widths under change tracking: a table's grid has no tracked
// earlier state, so the commands that set column or cell widths refuse while
// tracking is on, with the message column inserts give, and leave the
// document as it was; without tracking they change the widths.

#include "base/try.h"
#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/table/table.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using namespace cmd_test;

// "before", a 2 × 3 table of unequal columns, "after"; the caret in the
// table's first cell.
Session tracked_table_session() {
  Session s = real_session({"before", "after"});
  doc::Table t = doc::Table::make(2, 3, 300);
  t.grid = {50, 100, 150};
  for (doc::Row& row : t.rows) {
    for (size_t c = 0; c < row.cells.size(); ++c) row.cells[c].props.width = t.grid[c];
  }
  t.props.width = 300;
  EXPECT_TRUE(s.doc.insert_block(doc::StoryRef::body(), doc::Path::top(1), doc::Block(std::move(t))));
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 0}, 0});
  return s;
}

std::string widths(const Session& s) {
  const doc::Table* t = s.doc.table(doc::StoryRef::body(), doc::Path::top(1));
  if (!t) return "no table";
  std::string out;
  for (float w : t->grid) out += std::to_string(static_cast<int>(w)) + " ";
  for (const doc::Row& row : t->rows) {
    for (const doc::Cell& cell : row.cells) out += cell.props.width ? std::to_string(static_cast<int>(*cell.props.width)) + " " : "- ";
  }
  return out + (t->props.width ? std::to_string(static_cast<int>(*t->props.width)) : "-");
}

TEST(TableWidthsUnderTracking, AreRefusedAndLeaveTheTableAsItWas) {
  struct Case {
    const char* id;
    const char* params;
    const char* what;
  };
  const Case cases[] = {
      {"table.columnWidth", R"({"width": 80})", "changing a column's width"},
      {"table.distributeColumns", "{}", "distributing columns"},
      {"table.autofit", R"({"mode": "window"})", "fitting a table's columns"},
      {"table.autofit", "{}", "fitting a table's columns"},
      {"table.autofit", R"({"mode": "contents"})", "fitting a table's columns"},
      {"table.properties", R"({"columnWidth": 80, "align": "center"})", "changing a column's width"},
      {"table.properties", R"({"cellWidth": 80})", "changing a cell's width"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.params);
    Session s = tracked_table_session();
    const std::string before = doc::write_document_file(s.doc);
    const std::string shown = widths(s);
    MUST(s.run("review.trackChanges", params(R"({"value": true})")));
    EXPECT_EQ(outcome(s, c.id, c.params),
              std::string(c.what) + " can't be tracked: turn off Track Changes to make this change");
    EXPECT_EQ(widths(s), shown);
    MUST(s.run("review.trackChanges", params(R"({"value": false})")));
    EXPECT_EQ(doc::write_document_file(s.doc), before);
    EXPECT_TRUE(s.doc.revisions.empty());

    // Untracked the same command changes the widths (fitting to the
    // contents needs page layout, which this session lacks).
    if (std::string_view(c.params).find("contents") != std::string_view::npos) continue;
    Session plain = tracked_table_session();
    auto r = plain.run(c.id, params(c.params));
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_NE(widths(plain), shown);
  }

  // Settings that leave the widths alone still go through.
  for (const auto& [id, p] : {std::pair{"table.autofit", R"({"mode": "fixed"})"},
                              std::pair{"table.properties", R"({"align": "center"})"}}) {
    Session s = tracked_table_session();
    MUST(s.run("review.trackChanges", params(R"({"value": true})")));
    const std::string shown = widths(s);
    auto r = s.run(id, params(p));
    EXPECT_TRUE(r) << id << ": " << r.error().to_string();
    EXPECT_EQ(widths(s), shown) << id;
  }
}

}  // namespace
}  // namespace brivel::engine
