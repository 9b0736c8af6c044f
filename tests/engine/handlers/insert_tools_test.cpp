// Document property fields, signature lines, another file's content and
// tables from comma-separated text.

#include "handlers_support.h"

#include "support/temp_dir.h"

#include <fstream>

namespace brivel::engine {
namespace {

using namespace handlers_test;

// The paragraph texts of a block list, "|" between; a table as
// [a,b;c,d] with its style before the bracket.
std::string drawn(const doc::BlockList& blocks) {
  std::string out;
  // The separator goes before every block but the first, so an empty list and a single empty
  // paragraph both give "". Cells go through this same function, so several paragraphs or a nested
  // table inside one show up too.
  for (size_t k = 0; k < blocks.size(); ++k) {
    if (k > 0) out += '|';
    if (const doc::Paragraph* p = blocks[k]->para()) {
      out += p->text;
    } else if (const doc::Table* t = blocks[k]->table()) {
      // A table without a style starts straight at the bracket. One empty cell draws as [], and a
      // comma in a cell's text looks like a cell border, so a test about the shape must count rows
      // and cells itself.
      out += std::string(t->props.style ? *t->props.style : "") + "[";
      for (size_t r = 0; r < t->rows.size(); ++r) {
        if (r > 0) out += ";";
        for (size_t c = 0; c < t->rows[r].cells.size(); ++c) {
          if (c > 0) out += ",";
          out += drawn(t->rows[r].cells[c].blocks);
        }
      }
      out += "]";
    }
  }
  return out;
}

TEST(DocProperty, InsertsAFieldShowingTheProperty) {
  struct Case {
    std::string_view params;
    std::string_view instr;  // "" when the command fails
    std::string_view result;
  };
  // A missing name or one that is not a string means the title. Matching ignores case but not
  // spaces, so " title" is refused. Comments and description show the same core value but keep
  // their own word in the instruction. Keywords are unset here, which still gives a field, with an
  // empty result.
  const Case cases[] = {
      {"{}", "TITLE", "Quarterly Report"},
      {R"({"name": 7})", "TITLE", "Quarterly Report"},
      {R"({"name": "Author"})", "AUTHOR", "Ann Lee"},
      {R"({"name": "CREATOR"})", "AUTHOR", "Ann Lee"},
      {R"({"name": "Subject"})", "DOCPROPERTY subject", "Sales"},
      {R"({"name": "KEYWORDS"})", "DOCPROPERTY keywords", ""},
      {R"({"name": "Comments"})", "DOCPROPERTY comments", "Draft two"},
      {R"({"name": "description"})", "DOCPROPERTY description", "Draft two"},
      {R"({"name": "Category"})", "DOCPROPERTY category", "Finance"},
      {R"({"name": "Manager"})", "", "bad parameters: unknown property"},
      {R"({"name": " title"})", "", "bad parameters: unknown property"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"hello world"});
    s.doc.core.title = "Quarterly Report";
    s.doc.core.creator = "Ann Lee";
    s.doc.core.subject = "Sales";
    s.doc.core.description = "Draft two";
    s.doc.core.category = "Finance";
    // The field takes the place of the selected word.
    select(s, 0, 6, 0, 11);
    const std::string result = outcome(s, "insert.docProperty", c.params);
    const doc::Paragraph& para = *s.doc.body[0]->para();
    // For a refused name the result column holds the error text. The selected word must survive,
    // no undo entry may appear, and there is no field to inspect.
    if (c.instr.empty()) {
      EXPECT_EQ(result, c.result) << c.params;
      EXPECT_EQ(para.text, "hello world") << c.params;
      EXPECT_TRUE(s.undo_stack.empty()) << c.params;
      continue;
    }
    // The caret lands behind the field: six bytes of "hello " plus the three UTF-8 bytes of U+FFFC
    // make offset 9.
    EXPECT_EQ(result, R"({"anchor":{"off":9,"path":[0],"story":"body"},"focus":{"off":9,"path":[0],"story":"body"}})")
        << c.params;
    EXPECT_EQ(para.text, "hello \uFFFC") << c.params;
    ASSERT_EQ(para.objects.size(), 1u) << c.params;
    const auto* field = para.objects[0].as<doc::InlineObject::Field>();
    ASSERT_TRUE(field) << c.params;
    EXPECT_EQ(*field, (doc::InlineObject::Field{std::string(c.instr), std::string(c.result)})) << c.params;
    EXPECT_EQ(s.undo_stack.back()->label, "Document Property");
  }
}

TEST(DocProperty, TheFieldTakesTheTypingFormatting) {
  Session s = real_session({""});
  // The paragraph is empty, so no text can carry the bold: it has to reach the field as pending
  // typing formatting. Offset 3 below is the end of the three-byte placeholder.
  run_ok(s, "format.bold");
  run_ok(s, "insert.docProperty");
  EXPECT_EQ(s.doc.body[0]->para()->props_at(3).bold, true);
}

TEST(SignatureLine, InsertsTheRuleThenTheSignerAndTitleGiven) {
  struct Case {
    std::string_view params;
    std::string_view body;
  };
  const std::string rule = "X ______________________________";
  // Empty strings and values of another type count as not given and leave no blank paragraph: a
  // title alone comes directly under the rule.
  const Case cases[] = {
      {"{}", "X ______________________________"},
      {R"({"title": "CEO"})", "X ______________________________|CEO"},
      {R"({"signer": "Ann Lee", "title": ""})", "X ______________________________|Ann Lee"},
      {R"({"signer": "Ann Lee", "title": "CEO"})", "X ______________________________|Ann Lee|CEO"},
      {R"({"signer": 5, "title": ["CEO"]})", "X ______________________________"},
  };
  for (const Case& c : cases) {
    Session s = real_session({""});
    run_ok(s, "insert.signatureLine", c.params);
    EXPECT_EQ(drawn(s.doc.body), c.body) << c.params;
    // The paragraph that was there before the command is checked along with the added ones, so the
    // style must reach it too.
    for (size_t k = 0; k < s.doc.body.size(); ++k) {
      const doc::Paragraph& para = *s.doc.body[k]->para();
      EXPECT_EQ(para.props->style, std::string("NoSpacing")) << c.params << " " << k;
      EXPECT_TRUE(para.runs.empty() || para.runs[0].props.is_shared_empty()) << c.params << " " << k;
    }
    // The caret ends after the inserted block.
    EXPECT_EQ(s.sel, Selection::caret(s.doc.end_of(doc::StoryRef::body()))) << c.params;
  }
}

TEST(SignatureLine, ADocumentWithoutTheStyleGetsIt) {
  Session s = real_session({""});
  // The removal is made directly on the document, outside the undo history, so undoing the command
  // returns to a sheet without the style.
  ASSERT_TRUE(s.doc.styles.make_mut().remove("NoSpacing"));
  run_ok(s, "insert.signatureLine", R"({"signer": "Ann Lee"})");
  const doc::Style* style = s.doc.styles->get("NoSpacing");
  ASSERT_TRUE(style);
  EXPECT_EQ(style->name, "No Spacing");
  // Undo takes it away with the lines.
  run_ok(s, "edit.undo");
  EXPECT_FALSE(s.doc.styles->get("NoSpacing"));
}

TEST(SignatureLine, AFormattedParagraphKeepsItsStyle) {
  Session s = real_session({"Name: "});
  run_ok(s, "para.style", R"({"style": "Heading1"})");
  // Offset 6 is the end of "Name: ". The rule joins this paragraph instead of opening a new one,
  // and the heading style already set wins over NoSpacing.
  s.sel = Selection::caret(doc::Pos::body(0, 6));
  run_ok(s, "insert.signatureLine");
  EXPECT_EQ(drawn(s.doc.body), "Name: X ______________________________");
  EXPECT_EQ(s.doc.body[0]->para()->props->style, std::string("Heading1"));
}

TEST(SignatureLine, JoinsTheTextAroundTheSelection) {
  Session s = real_session({"Signed: here. Thanks"});
  // Bytes 8 to 12 are "here". The text after it moves behind the last inserted line, so the caret
  // belongs in paragraph 2 at offset 3, between "CEO" and the full stop.
  select(s, 0, 8, 0, 12);
  run_ok(s, "insert.signatureLine", R"({"signer": "Ann Lee", "title": "CEO"})");
  EXPECT_EQ(drawn(s.doc.body), "Signed: X ______________________________|Ann Lee|CEO. Thanks");
  EXPECT_EQ(s.sel, Selection::caret(doc::Pos::body(2, 3)));
}

TEST(Spreadsheet, SizesTheTableToTheTextAndFillsIt) {
  std::string seventy;
  for (int k = 1; k <= 70; ++k) seventy += (k > 1 ? "," : "") + std::to_string(k);
  std::string sixty_three_cells;
  for (int k = 1; k <= 63; ++k) sixty_three_cells += (k > 1 ? "," : "") + std::to_string(k);
  struct Case {
    std::string params;
    std::string table;
  };
  // Without a string in csv a sample table is inserted, while an empty string is real input and
  // gives one empty cell. The \n in these raw strings is a JSON escape, turned into a line break
  // when the parameters are parsed. The quoted "e,f" is one cell, so e,f,g, stands for three
  // cells, the last one empty.
  const Case cases[] = {
      {"{}", "GridTable1Light[A,B,C;1,2,3;4,5,6]"},
      {R"({"csv": 3})", "GridTable1Light[A,B,C;1,2,3;4,5,6]"},
      {R"({"csv": ""})", "GridTable1Light[]"},
      // Short rows leave the new table's empty paragraphs in their cells.
      {R"({"csv": "a,b,c\nd\n\"e,f\",g"})", "GridTable1Light[a,b,c;d,,;e,f,g,]"},
      {R"({"csv": "x;y\n1;2"})", "GridTable1Light[x,y;1,2]"},
      // At most 63 columns: the cells beyond them are dropped.
      {R"({"csv": ")" + seventy + R"("})", "GridTable1Light[" + sixty_three_cells + "]"},
  };
  for (const Case& c : cases) {
    Session s = real_session({""});
    run_ok(s, "insert.spreadsheet", c.params);
    ASSERT_TRUE(s.doc.body[0]->table()) << c.params;
    // The block is wrapped in a list of its own so that whatever follows the table stays out of
    // the comparison.
    EXPECT_EQ(drawn(doc::BlockList{s.doc.body[0]}), c.table) << c.params;
    EXPECT_EQ(s.doc.styles->get("GridTable1Light") != nullptr, true);
    // One undo step takes the whole insertion back.
    ASSERT_EQ(s.undo_stack.size(), 2u) << c.params;
    // The command leaves two entries, the older one carrying its label, and both are undone before
    // the body is expected to be blank.
    EXPECT_EQ(s.undo_stack[0]->label, "Spreadsheet Table") << c.params;
    run_ok(s, "edit.undo");
    run_ok(s, "edit.undo");
    EXPECT_EQ(drawn(s.doc.body), "") << c.params;
  }
}

TEST(Spreadsheet, ShapeOfTheTableFromTheRows) {
  struct Case {
    std::string_view csv;
    size_t rows;
    size_t cols;
  };
  // The first line chooses the delimiter: after a line without a comma the
  // commas are text.
  const Case cases[] = {{"", 1, 1}, {"a", 1, 1}, {"a,b\nc", 2, 2}, {"a,b\nc,d,e\nf", 3, 3}, {"a\nb,c,d\ne,f", 3, 1}};
  // The widest line sets the column count wherever it stands: in "a,b\nc,d,e\nf" the second line
  // makes it 3, and the other rows are filled up to that.
  for (const Case& c : cases) {
    Session s = real_session({""});
    run_ok(s, "insert.spreadsheet", json::Value::object({{"csv", json::Value(c.csv)}}).to_compact());
    const doc::Table* table = s.doc.body[0]->table();
    ASSERT_TRUE(table) << c.csv;
    EXPECT_EQ(table->rows.size(), c.rows) << c.csv;
    for (const doc::Row& row : table->rows) EXPECT_EQ(row.cells.size(), c.cols) << c.csv;
  }
}

TEST(InsertTools, InnerCommandsErrorsPassUnchanged) {
  // Without the insert commands the inner calls fail as any unknown
  // command does, and the outer one fails with that very error.
  Session s = tools_session({});
  EXPECT_EQ(outcome(s, "insert.spreadsheet"), "unknown command `insert.table`");
  EXPECT_EQ(outcome(s, "insert.object", R"({"path": "a.docx"})"), "unknown command `insert.textFromFile`");
  // The path is checked before the inner command is called, so the error is about the parameter
  // although insert.textFromFile is just as absent here.
  EXPECT_EQ(outcome(s, "insert.object"), "bad parameters: `path` (string) is required");
  EXPECT_EQ(outcome(s, "insert.object", R"({"path": 1})"), "bad parameters: `path` (string) is required");
  EXPECT_TRUE(s.undo_stack.empty());
}

TEST(InsertTools, ObjectPastesAnotherFilesBody) {
  brivel::test::TempDir dir;
  const std::string path = (dir.path() / "part.txt").string();
  // The unnamed stream is closed at the end of this statement, so the whole text is written before
  // the command reads the file.
  std::ofstream(path) << "from the file\nsecond line\n";
  Session s = real_session({"before after"});
  // Offset 7 splits the paragraph before "after". The file's first line joins the text in front,
  // the remainder gets its own paragraph, and the file's final line break adds no empty one.
  s.sel = Selection::caret(doc::Pos::body(0, 7));
  run_ok(s, "insert.object", json::Value::object({{"path", json::Value(path)}}).to_compact());
  EXPECT_EQ(drawn(s.doc.body), "before from the file|second line|after");
  Session missing = real_session({""});
  const std::string result = outcome(missing, "insert.object", json::Value::object({{"path", json::Value(path + "x")}}).to_compact());
  EXPECT_NE(result.find("part.txtx"), std::string::npos) << result;
}

}  // namespace
}  // namespace brivel::engine
