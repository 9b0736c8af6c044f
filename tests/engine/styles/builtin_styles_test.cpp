// Built-in styles in a document that lacks them, as one opened from a file
// written by another program does: a command that gives text a built-in
// style, or a user who names one, adds it from the built-in sheet, so that
// the document defines every style it refers to.

#include "styles_support.h"

#include "doc/style/style_sheet.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using namespace styles_test;

// A session whose sheet holds only "Normal", with a table after the text
// when asked.
Session bare_session(bool with_table) {
  Session s = real_session({"alpha beta", "gamma"});
  doc::StyleSheet sheet = doc::StyleSheet::empty();
  sheet.styles.push_back(*doc::StyleSheet::builtin().get("Normal"));
  s.doc.styles = Arc<doc::StyleSheet>(std::move(sheet));
  if (with_table) {
    s.doc.body.push_back(doc::make_block(doc::Block(doc::Table::make(2, 2, 200))));
    s.doc.body.push_back(doc::para_block(doc::Paragraph::with_text("after", {})));
  }
  return s;
}

std::string style_ids(const Session& s) {
  std::string out;
  for (const doc::Style& style : s.doc.styles->styles) out += (out.empty() ? "" : " ") + style.id;
  return out;
}

TEST(BuiltinStyles, AddedWhenUsedOrNamed) {
  struct Case {
    const char* command;
    const char* params;
    bool in_table;      // the caret in the table's first cell
    const char* where;  // what must refer to the style: "para", "run" or "table"
    const char* style;  // the id given
    const char* sheet;  // the document's styles afterwards
  };
  const Case cases[] = {
      {"para.bullets", "{}", false, "para", "ListParagraph", "Normal ListParagraph"},
      {"para.numbering", R"({"kind":"lowerRoman"})", false, "para", "ListParagraph", "Normal ListParagraph"},
      {"para.multilevel", "{}", false, "para", "ListParagraph", "Normal ListParagraph"},
      {"para.style", R"({"style":"Quote"})", false, "para", "Quote", "Normal Quote"},
      {"para.style", R"({"style":"No Spacing"})", false, "para", "NoSpacing", "Normal NoSpacing"},
      {"para.style", R"({"style":"list paragraph"})", false, "para", "ListParagraph", "Normal ListParagraph"},
      {"para.style", R"({"style":"Intense Quote"})", false, "para", "IntenseQuote", "Normal IntenseQuote"},
      {"para.heading2", "{}", false, "para", "Heading2", "Normal Heading2"},
      // A character style comes with the style it is based on.
      {"format.charStyle", R"({"style":"Strong"})", false, "run", "Strong", "Normal Strong DefaultParagraphFont"},
      {"para.style", R"({"style":"Emphasis"})", false, "run", "Emphasis", "Normal Emphasis DefaultParagraphFont"},
      {"table.style", R"({"style":"Table Grid"})", true, "table", "TableGrid", "Normal TableGrid"},
      {"table.style", R"({"style":"GridTable1Light"})", true, "table", "GridTable1Light",
       "Normal GridTable1Light TableNormal"},
      {"table.quick", "{}", false, "table", "GridTable4AccentBlue", "Normal GridTable4AccentBlue TableNormal"},
  };
  const doc::StyleSheet builtin = doc::StyleSheet::builtin();
  for (const Case& c : cases) {
    Session s = bare_session(c.in_table || std::string_view(c.where) == "table");
    if (c.in_table) {
      s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{2, 0, 0, 0}, 0});
    } else {
      select(s, 0, 0, 0, 5);
    }
    const std::string got = outcome(s, c.command, c.params);
    ASSERT_EQ(got.substr(0, 1), "{") << c.command << " " << c.params << ": " << got;
    EXPECT_EQ(style_ids(s), c.sheet) << c.command << " " << c.params;
    EXPECT_EQ(style_of(s, c.style), *builtin.get(c.style)) << c.command << " " << c.params;
    const std::string_view where = c.where;
    if (where == "para") {
      EXPECT_EQ(para_at(s, 0).props->style, std::optional<std::string>(c.style)) << c.params;
    } else if (where == "run") {
      EXPECT_EQ(para_at(s, 0).runs.front().props->style, std::optional<std::string>(c.style)) << c.params;
    } else {
      bool found = false;
      for (size_t k = 0; k < s.doc.body.size(); ++k) {
        const doc::Table* table = s.doc.body[k]->table();
        found = found || (table && table->props.style == std::optional<std::string>(c.style));
      }
      EXPECT_TRUE(found) << c.command << " " << c.params;
    }
    // Undo takes the added style away with the change.
    ASSERT_TRUE(s.run("edit.undo", params("{}")));
    EXPECT_EQ(style_ids(s), "Normal") << c.command << " " << c.params;
  }
}

TEST(BuiltinStyles, OwnStylesWinAndUnknownNamesAreRefused) {
  Session s = bare_session(false);
  // The document's own "Quote" is used as it is, not replaced.
  doc::Style own = *doc::StyleSheet::builtin().get("Quote");
  own.chr.bold = true;
  s.doc.styles.make_mut().styles.push_back(own);
  select(s, 0, 0, 0, 5);
  ASSERT_EQ(outcome(s, "para.style", R"({"style":"quote"})").substr(0, 1), "{");
  EXPECT_EQ(style_of(s, "Quote").chr.bold, std::optional<bool>(true));
  EXPECT_EQ(style_ids(s), "Normal Quote");
  // A name neither the document nor the built-in sheet has.
  EXPECT_EQ(outcome(s, "para.style", R"({"style":"Fancy"})"), "bad parameters: no style `Fancy`");
  EXPECT_EQ(outcome(s, "format.charStyle", R"({"style":"Fancy"})"), "bad parameters: no style `Fancy`");
  EXPECT_EQ(style_ids(s), "Normal Quote");
  // A paragraph that keeps its own style when it joins a list adds nothing.
  para_of(s, 0).props.make_mut().style = "Quote";
  ASSERT_EQ(outcome(s, "para.bullets").substr(0, 1), "{");
  EXPECT_EQ(style_ids(s), "Normal Quote");
}

}  // namespace
}  // namespace brivel::engine
