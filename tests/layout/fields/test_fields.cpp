// Field results at layout time: names, number switches, the text a field
// shows on a page, its code, note marks, and the field object as a
// laid-out paragraph shows it.

#include "layout/fields/fields.h"
#include "layout/para/layout_para.h"
#include "layout/para/para_layout.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace brivel::layout::fields {
namespace {

const bool FIELDS_WITHOUT_SYSTEM_FONTS = [] { return setenv("BRIVEL_FONT_DIRS", "", 0) == 0; }();

TEST(Fields, NamesAndSwitches) {
  struct Case {
    const char* instr;
    const char* name;
    std::optional<doc::NumFormat> format;
  };
  using F = doc::NumFormat;
  const Case cases[] = {
      {" page ", "PAGE", std::nullopt},
      {"PAGE \\* roman", "PAGE", F::LowerRoman},
      {"PAGE \\* Roman", "PAGE", F::UpperRoman},
      {"PAGE \\* ALPHABETIC", "PAGE", F::UpperLetter},
      {"PAGE \\* alphabetic", "PAGE", F::LowerLetter},
      {"PAGE \\* ordtext", "PAGE", F::OrdinalText},
      {"PAGE \\* CardText", "PAGE", F::CardinalText},
      {"PAGE \\* chinesenum2", "PAGE", F::ChineseLegalSimplified},
      // Unknown words after \* are passed over; a later switch still counts.
      {"NUMPAGES \\* MERGEFORMAT", "NUMPAGES", std::nullopt},
      {"PAGE \\* MERGEFORMAT \\* roman", "PAGE", F::LowerRoman},
      // Exact words only: "ROMAN" and "Roman" are upper case, "rOMAN" none.
      {"PAGE \\* rOMAN", "PAGE", std::nullopt},
      {"PAGE \\*", "PAGE", std::nullopt},
      {"=SUM(ABOVE)", "SUM(ABOVE)", std::nullopt},
      {"==x", "X", std::nullopt},
      // ASCII letters only change case.
      {"t\xC3\xA9st", "T\xC3\xA9ST", std::nullopt},
      {"   ", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(field_name(c.instr), c.name) << c.instr;
    EXPECT_EQ(format_switch(c.instr), c.format) << c.instr;
  }
}

TEST(Fields, TextOnThePage) {
  FieldCtx ctx;
  ctx.page = 4;
  ctx.num_pages = 12;
  ctx.section = 2;
  ctx.section_pages = 5;
  ctx.page_format = doc::NumFormat::UpperLetter;
  ctx.title = std::make_shared<const std::string>("Annual");
  ctx.author = std::make_shared<const std::string>("Ann");
  struct Case {
    const char* instr;
    const char* stored;
    const char* text;
    bool page;
  };
  const Case cases[] = {
      {"PAGE \\* roman", "1", "iv", true},
      {"PAGE", "1", "D", true},  // the section's page number format
      {" page ", "", "D", true},
      {"NUMPAGES \\* MERGEFORMAT", "1", "12", true},
      {"SECTION", "", "2", true},
      {"SECTIONPAGES \\* roman", "", "v", true},
      {"TITLE", "Report", "Report", false},
      {"TITLE", "", "Annual", false},
      {"AUTHOR", "", "Ann", false},
      {"FILENAME", "", "", false},
      {"=SUM(ABOVE)", "42", "42", false},
      {"DATE \\@ yyyy", "2024", "2024", false},
  };
  for (const Case& c : cases) {
    const auto [text, page] = field_text(c.instr, c.stored, ctx);
    EXPECT_EQ(text, c.text) << c.instr;
    EXPECT_EQ(page, c.page) << c.instr;
  }
  EXPECT_EQ(field_code_text("  PAGE \\* roman \t"), "{ PAGE \\* roman }");
}

TEST(Fields, NoteMarks) {
  FieldCtx ctx;
  auto notes = std::make_shared<NoteNums>();
  (*notes)[7] = NoteNum{0, 3, 3, doc::NumFormat::LowerRoman};
  ctx.notes = notes;
  EXPECT_EQ(note_mark(ctx, 7, doc::NumFormat::Decimal), "iii");
  // A note the numbering does not know shows 1 in the default format.
  EXPECT_EQ(note_mark(ctx, 8, doc::NumFormat::UpperLetter), "A");
}

// The field object in a paragraph: its result, or its code on grey when the
// view's setting and the field's own switch differ.
TEST(Fields, FieldObjectsInParagraphs) {
  ASSERT_TRUE(FIELDS_WITHOUT_SYSTEM_FONTS);
  static const doc::Document document;
  struct Case {
    const char* name;
    bool code_flag;
    bool show_codes;
    bool highlighted;
    const char* text;
    bool page_fields;
    bool grey;
  };
  const Case cases[] = {
      {"result", false, false, false, "4", true, false},
      {"code flag inverts hidden codes", true, false, false, "{ PAGE }", false, true},
      {"code flag inverts shown codes", true, true, false, "4", true, false},
      {"codes shown", false, true, false, "{ PAGE }", false, true},
      {"highlighted code keeps its highlight", false, true, true, "{ PAGE }", false, false},
  };
  for (const Case& c : cases) {
    doc::obj::Field field;
    field.instr = "PAGE";
    field.result = "1";
    field.code = c.code_flag;
    doc::CharProps props;
    if (c.highlighted) props.highlight = doc::Highlight::Yellow;
    doc::Paragraph p = doc::Paragraph::with_text("x", props);
    ASSERT_TRUE(p.insert_object(1, doc::InlineObject(field), props));
    para::ParaEnv env;
    env.doc = &document;
    env.width = 400;
    env.show_codes = c.show_codes;
    env.fields.page = 4;
    const para::ParaLayout l = para::layout_para(p, env);
    std::string shown;
    for (const para::Atomic& a : l.sides().atomics) shown += a.text;
    EXPECT_EQ(shown, c.text) << c.name;
    EXPECT_EQ(l.page_fields, c.page_fields) << c.name;
    bool grey = false;
    for (const para::Cluster& cl : l.clusters) {
      if (cl.start != 1 || cl.style >= l.styles.size()) continue;
      const auto& shading = l.styles[cl.style].format->shading;
      grey = grey || (shading && *shading == doc::Rgb{0xD9, 0xD9, 0xD9});
    }
    EXPECT_EQ(grey, c.grey) << c.name;
  }
}

}  // namespace
}  // namespace brivel::layout::fields
