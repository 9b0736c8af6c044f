// The index commands: the INDEX instruction, inserting and changing an
// index, and the command table.

#include "index_support.h"

namespace brivel::engine {
namespace {

using namespace index_test;
namespace idx = cmd::index;
using Lines = std::vector<std::string>;

TEST(IndexCommands, Instruction) {
  struct Case {
    std::string params;
    std::string want;
  };
  // Values of the wrong type count as missing: headings 0 keeps the headings, rightAlign 1 adds no
  // tab, and "3" as a string gives no \c. Column counts lose their fraction (2.9 becomes 2) and
  // stop at 4, while 0 and negative ones write no switch. The switches keep the order \h, \c, \e,
  // \r, whatever the order of the params.
  const Case cases[] = {
      {"{}", R"(INDEX \h "A")"},
      {"[1]", R"(INDEX \h "A")"},
      {R"({"headings": false, "columns": 2, "rightAlign": true, "type": "runIn"})", "INDEX \\c \"2\" \\e \"\t\" \\r"},
      {R"({"columns": 2.9})", R"(INDEX \h "A" \c "2")"},
      {R"({"columns": -3})", R"(INDEX \h "A")"},
      {R"({"columns": 0})", R"(INDEX \h "A")"},
      {R"({"columns": "3"})", R"(INDEX \h "A")"},
      {R"({"columns": 12})", R"(INDEX \h "A" \c "4")"},
      {R"({"headings": 0, "rightAlign": 1, "type": "indented"})", R"(INDEX \h "A")"},
  };
  for (const Case& c : cases) EXPECT_EQ(idx::index_instr(cmd_test::params(c.params)), c.want) << c.params;
}

TEST(IndexCommands, InsertThenChangeSettings) {
  Session s = with_entries({{R"(XE "apple")", R"(XE "Banana:split")"}});
  s.sel = Selection::caret(doc::Pos::body(0, 2));
  ok(s, "references.index");
  const auto found = idx::index_field(s.doc.body);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->second, R"(INDEX \h "A")");
  // "Banana" has no XE field of its own and appears only as the parent of "split", so its line has
  // no page number.
  EXPECT_EQ(index_lines(s), (Lines{"A", "apple, 1", "B", "Banana", "  split, 1"}));
  // An index exists now, so the same command replaces its settings instead of inserting a second
  // one. In "Banana: split, 1" the page belongs to the subentry, which keeps the comma even with
  // right alignment on.
  ok(s, "references.index", R"({"type": "runIn", "headings": false, "rightAlign": true, "tabLeader": "middleDot"})");
  EXPECT_EQ(idx::index_field(s.doc.body)->second, "INDEX \\e \"\t\" \\r");
  EXPECT_EQ(index_lines(s), (Lines{"apple\t1", "Banana: split, 1"}));
  // The field is looked up again after the command, since a rebuild replaces the blocks after it.
  const doc::Paragraph& apple = body_para(s, idx::index_field(s.doc.body)->first + 1);
  ASSERT_TRUE(apple.props->tabs);
  EXPECT_EQ(apple.props->tabs->back().leader, doc::TabLeader::MiddleDot);
  // No "tabLeader": the leader stays.
  ok(s, "references.index", R"({"type": "runIn", "headings": false, "rightAlign": true})");
  EXPECT_EQ(body_para(s, idx::index_field(s.doc.body)->first + 1).props->tabs->back().leader,
            doc::TabLeader::MiddleDot);
  // Update Index rebuilds from the XE fields as they are now.
  add_field(s, 0, R"(XE "cherry")");
  ok(s, "references.updateIndex");
  EXPECT_EQ(index_lines(s), (Lines{"apple\t1", "Banana: split, 1", "cherry\t1"}));
}

TEST(IndexCommands, Table) {
  const Registry registry = cmd::registry();
  std::string got;
  for (const CommandSpec& spec : registry.specs()) {
    // Only commands with this exact location are compared, in the order the registry lists them.
    if (spec.location != "References › Index") continue;
    got += std::string(spec.id) + "|" + std::string(spec.label) + "|" + std::string(spec.shortcut) + "|" +
           std::string(spec.params) + "|" + (spec.mutates ? "yes" : "no") + "\n";
  }
  // The whole text must match, so a changed label, shortcut, params description or order has to be
  // changed here too. A command without a shortcut shows as two bars in a row, and the last column
  // tells whether it mutates the document.
  EXPECT_EQ(got,
            "references.markEntry|Mark Entry|Alt+Shift+X|"
            R"({"entry"?: string (the selection), "subentry"?: string, "crossReference"?: "See …", "bookmark"?: page-range bookmark, "bold"?: bool, "italic"?: bool, "all"?: bool (Mark All: every paragraph's first match of "text" or the selection)})"
            "|yes\n"
            "references.index|Insert Index||"
            R"({"type"?: "indented|runIn", "columns"?: 1-4, "rightAlign"?: bool, "tabLeader"?: "dot|hyphen|underscore|none", "headings"?: bool (letter headings)} (replaces an existing index's settings))"
            "|yes\n"
            "references.updateIndex|Update Index||{}|yes\n");
}

}  // namespace
}  // namespace brivel::engine
