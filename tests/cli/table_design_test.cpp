// Table design from the command line: a new table style on the handbook's
// equipment table with borders, a row height and AutoFit, as python-docx
// reads the saved file, and the table converted back to text.

#include "cli.h"
#include "cli_support.h"
#include "json/reader.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// A namespace of its own: the unity build puts this file beside the other
// command-line tests, whose helpers have the same names.
namespace brivel::cli::table_design {
namespace {

namespace fs = std::filesystem;

using support::call;
using support::lines_of;
using support::python_docx;
using support::Result;

// Drives the command-line program through one fixed chain of table commands and checks what it
// printed and what it saved. ledger_run builds the argument list, call runs it, and the saved file
// is read back either as JSON or, for a docx, by a python-docx script. Each test makes two runs
// with separate output files: one keeps the table, the other adds table.toText. Both work in the
// same folder name and remove the folder at the end.
fs::path work_dir() { return support::work_dir("tdesign"); }

// The handbook's equipment table (block 13) styled, bordered, with a row
// height, reported and fitted to the page; `extra` commands follow.
std::vector<std::string> ledger_run(const std::string& saved, std::vector<std::string> extra) {
  // Order matters: caret.set puts the caret in a cell of block 13, and the table commands after it
  // name no table themselves. The second table.properties has no argument and so reports the
  // values just set.
  std::vector<std::string> args = {
      "run", "--file", std::string(BRIVEL_EXAMPLES) + "/handbook.json", "--cmd",
      R"(caret.set={"pos":{"story":"body","path":[13,1,1,0],"off":0}})", "--cmd",
      R"(table.newStyle={"name":"  Ledger ","headerRow":{"fill":"1F4E79","color":"FFFFFF","bold":true}})", "--cmd",
      R"(table.borders={"kind":"outside","width":10})", "--cmd",
      R"(table.properties={"rowHeight":30,"rowHeightRule":"exact"})", "--cmd", "table.properties", "--cmd",
      R"(table.autofit={"mode":"window"})"};
  // Extra commands come after the AutoFit, so table.toText meets a table that is already styled.
  // The vector is taken by value, which lets its strings be moved.
  for (std::string& cmd : extra) {
    args.push_back("--cmd");
    args.push_back(std::move(cmd));
  }
  args.insert(args.end(), {"--print", "--save", saved});
  return args;
}

TEST(CliTableDesign, LedgerStyleAsTheDocumentKeepsIt) {
  const fs::path dir = work_dir();
  const std::string saved = (dir / "styled.json").string();
  Result r = call(ledger_run(saved, {}));
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> out = lines_of(r.out);
  // One line for each of the six commands, in order: out[1] is the new style, out[4] the
  // properties report. An added command in ledger_run shifts these indexes.
  ASSERT_EQ(out.size(), 6u) << r.out;
  // The name was given as "  Ledger ", so the id shows the outer spaces dropped.
  EXPECT_EQ(out[1], R"(table.newStyle: {"id":"Ledger"})");
  EXPECT_NE(out[4].find(R"("row":{)"), std::string::npos) << out[4];
  EXPECT_NE(out[4].find(R"("height":30.0,"heightRule":"exact")"), std::string::npos) << out[4];
  EXPECT_NE(out[4].find(R"("style":"Ledger")"), std::string::npos) << out[4];

  const json::Value doc = json::parse(brivel::test::read_file(saved)).value();
  const json::Value& table = *doc.get("body")->at(13);
  // Four equal columns of 117 points fill 468 points, the width that fitting to the window gives
  // here.
  EXPECT_EQ(table.get("grid")->to_compact(), "[117.0,117.0,117.0,117.0]");
  EXPECT_EQ(table.get("props")->get("style")->to_compact(), R"("Ledger")");
  // The command asked for a width of 10, yet 6.0 is what the document keeps.
  EXPECT_EQ(table.get("props")->get("borders")->get("top")->to_compact(),
            R"({"color":null,"space":0.0,"style":"single","width":6.0})");

  const std::string text_saved = (dir / "text.json").string();
  Result t = call(ledger_run(text_saved, {"table.toText"}));
  ASSERT_EQ(t.code, 0) << t.err;
  const json::Value converted = json::parse(brivel::test::read_file(text_saved)).value();
  // The converted table stays at index 13 as a block with text; its first row's cells are joined
  // by tabs.
  EXPECT_EQ(*converted.get("body")->at(13)->get("text")->as_string(), "Equipment\tLocation\tSteward\tBooking");
  fs::remove_all(dir);
}

TEST(CliTableDesign, LedgerStyleAsPythonDocxReadsIt) {
  const fs::path dir = work_dir();
  const std::string saved = (dir / "styled.docx").string();
  Result r = call(ledger_run(saved, {}));
  ASSERT_EQ(r.code, 0) << r.err;
  // The script prints four lines: style id and name, borders, column widths, then the height of
  // the second row. The table is found by its first cell, not by position.
  const auto read = python_docx(
      "import docx,sys\n"
      "from docx.oxml.ns import qn\n"
      "d = docx.Document(sys.argv[1])\n"
      "t = [t for t in d.tables if t.cell(0, 0).text == \"Equipment\"][0]\n"
      "pr = t._tbl.tblPr\n"
      "print(pr.find(qn(\"w:tblStyle\")).get(qn(\"w:val\")), t.style.name)\n"
      "b = pr.find(qn(\"w:tblBorders\"))\n"
      "print([(e.tag.split(\"}\")[1], e.get(qn(\"w:val\")), e.get(qn(\"w:sz\"))) for e in b])\n"
      "print([c.width.pt for c in t.columns])\n"
      "print(t.rows[1].height.pt, t.rows[1].height_rule)\n",
      saved);

  const std::string text_saved = (dir / "text.docx").string();
  Result t = call(ledger_run(text_saved, {"table.toText"}));
  ASSERT_EQ(t.code, 0) << t.err;
  const auto text = python_docx(
      "import docx,sys\n"
      "d = docx.Document(sys.argv[1])\n"
      "print(repr([p.text for p in d.paragraphs if p.text.startswith(\"Equipment\")]), len(d.tables))\n",
      text_saved);
  // Removed before the skip below, because GTEST_SKIP returns from the test at once.
  fs::remove_all(dir);
  if (!read || !text) GTEST_SKIP() << "needs python3-docx (Debian's /usr/bin/python3)";
  const std::vector<std::string> lines = lines_of(*read);
  ASSERT_EQ(lines.size(), 4u) << *read;
  EXPECT_EQ(lines[0], "Ledger Ledger");
  // Word's w:sz counts eighths of a point, so the kept 6 points read as 48. The kind "outside"
  // leaves both inside borders as nil.
  EXPECT_EQ(lines[1], "[('top', 'single', '48'), ('left', 'single', '48'), ('bottom', 'single', '48'), "
                      "('right', 'single', '48'), ('insideH', 'nil', '0'), ('insideV', 'nil', '0')]");
  EXPECT_EQ(lines[2], "[117.0, 117.0, 117.0, 117.0]");
  EXPECT_EQ(lines[3], "30.0 EXACTLY (2)");
  // No table is left in the document, and the header row is now a paragraph.
  EXPECT_EQ(*text, "['Equipment\\tLocation\\tSteward\\tBooking'] 0\n");
}

}  // namespace
}  // namespace brivel::cli::table_design
