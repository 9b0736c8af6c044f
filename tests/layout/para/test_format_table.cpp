/*
 * Checks that one table hands out a single shared copy for equal run formats, paragraph formats
 * and style lists, and that layout through the table gives the same result as layout without it.
 * The small tests intern a base value, change one field, intern again, then compare the identity
 * of the two handles and the table's count. Two more edit shared handles or drop them before
 * pruning, to see who keeps the old copy. The last test runs paragraphs through `layout_para` with
 * and without a table and compares the outputs.
 */
#include "layout/para/format_table.h"

#include "doc/document/document.h"
#include "doc/text/paragraph.h"
#include "fonts/font_db.h"
#include "layout/para/layout_para.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace brivel::layout::para {
namespace {

// The initialiser runs during static initialisation, so the variable is set before a test body
// runs. The last argument of 0 makes `setenv` keep a value already present in the environment.
const bool FORMATS_WITHOUT_SYSTEM_FONTS = [] { return setenv("BRIVEL_FONT_DIRS", "", 0) == 0; }();

doc::ResolvedChar plain() { return doc::ResolvedChar{}; }

// Formats equal in every field (floats bit for bit) are one shared copy;
// any difference, a zero of the other sign included, keeps them apart.
TEST(FormatTable, SharesOnlyFormatsEqualInEveryField) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*change)(doc::ResolvedChar&);
    bool shared;
  };
  const Case cases[] = {
      {"the same", [](doc::ResolvedChar&) {}, true},
      {"another font", [](doc::ResolvedChar& f) { f.font = "Courier New"; }, false},
      {"another size", [](doc::ResolvedChar& f) { f.size = 12; }, false},
      {"bold", [](doc::ResolvedChar& f) { f.bold = true; }, false},
      {"a link", [](doc::ResolvedChar& f) { f.link = "https://example.org"; }, false},
      {"an insertion", [](doc::ResolvedChar& f) { f.ins = 3; }, false},
      {"a colour only", [](doc::ResolvedChar& f) { f.color = doc::TextColor::of(doc::Rgb{255, 0, 0}); }, false},
      {"a highlight only", [](doc::ResolvedChar& f) { f.highlight = doc::Rgb{255, 255, 0}; }, false},
      {"a lowered zero", [](doc::ResolvedChar& f) { f.position = -0.0f; }, false},
      {"a negative zero spacing", [](doc::ResolvedChar& f) { f.spacing = -0.0f; }, false},
  };
  for (const Case& c : cases) {
    // A new table for each case keeps the expected counts absolute: 1 when the copy is shared, 2
    // when it is not.
    FormatTable table;
    const SharedChar first = table.intern(plain());
    doc::ResolvedChar other = plain();
    c.change(other);
    const SharedChar second = table.intern(other);
    // Compares which copy the handles hold, not the contents. For the -0.0f rows this and the
    // count are what catch wrong sharing, since -0.0f == 0.0f makes a comparison by value pass
    // either way.
    EXPECT_EQ(first == second, c.shared) << c.name;
    EXPECT_EQ(table.size(), c.shared ? 1u : 2u) << c.name;
    // What comes back is the format given, whichever copy it is.
    EXPECT_EQ(*second, other) << c.name;
  }
}

// The same for paragraph formats, the floats of tab stops, line spacing,
// borders and character-unit indents included.
TEST(FormatTable, SharesOnlyParagraphFormatsEqualInEveryField) {
  struct Case {
    const char* name;
    void (*change)(doc::ResolvedPara&);
    bool shared;
  };
  // Each call builds a fresh object, so sharing has to come from contents and not from reused
  // storage. The tab stop and the top border must be present because some rows write to `tabs[0]`
  // and `borders->top`; their zero space lets a row change nothing but the sign.
  const auto base = [] {
    doc::ResolvedPara p;
    p.style = "Normal";
    p.tabs = {{36, doc::TabAlign::Left, doc::TabLeader::None}};
    p.borders = doc::Borders{.top = doc::Border{doc::BorderStyle::Single, 1, std::nullopt, 0}};
    return p;
  };
  const Case cases[] = {
      {"the same", [](doc::ResolvedPara&) {}, true},
      {"another style", [](doc::ResolvedPara& p) { p.style = "Heading1"; }, false},
      {"centred", [](doc::ResolvedPara& p) { p.align = doc::Align::Center; }, false},
      {"an indent", [](doc::ResolvedPara& p) { p.indent_left = 18; }, false},
      {"a negative zero indent", [](doc::ResolvedPara& p) { p.indent_first = -0.0f; }, false},
      {"a negative zero space after", [](doc::ResolvedPara& p) { p.space_after = -0.0f; }, false},
      {"a negative zero spacing", [](doc::ResolvedPara& p) { p.line_spacing.value = -0.0f; }, false},
      {"keep with next", [](doc::ResolvedPara& p) { p.keep_next = true; }, false},
      {"in a list", [](doc::ResolvedPara& p) { p.numbering = doc::NumRef{3, 1}; }, false},
      {"another tab stop", [](doc::ResolvedPara& p) { p.tabs.push_back({72, doc::TabAlign::Right}); }, false},
      {"a tab stop at negative zero", [](doc::ResolvedPara& p) { p.tabs[0].pos = -0.0f; }, false},
      {"a border at negative zero space", [](doc::ResolvedPara& p) { p.borders->top->space = -0.0f; }, false},
      {"a shading only", [](doc::ResolvedPara& p) { p.shading = doc::Rgb{200, 200, 200}; }, false},
      {"a negative zero indent in characters", [](doc::ResolvedPara& p) { p.indent_chars[2] = -0.0f; }, false},
  };
  for (const Case& c : cases) {
    FormatTable table;
    const SharedPara first = table.intern_para(base());
    doc::ResolvedPara other = base();
    c.change(other);
    const SharedPara second = table.intern_para(other);
    // `shared()` is compared because `==` on these handles looks at contents, which would hide a
    // zero of the other sign.
    EXPECT_EQ(first.shared() == second.shared(), c.shared) << c.name;
    EXPECT_EQ(table.para_size(), c.shared ? 1u : 2u) << c.name;
    EXPECT_EQ(*second, other) << c.name;
    EXPECT_EQ(table.size(), 0u) << "run formats are apart: " << c.name;
  }
}

// A shared paragraph format changed through one holder is that holder's
// own copy; an empty one reads as the default format.
TEST(FormatTable, SharedParagraphFormatsChangeAlone) {
  FormatTable table;
  doc::ResolvedPara f;
  f.indent_left = 10;
  SharedPara a = table.intern_para(f);
  const SharedPara b = table.intern_para(f);
  ASSERT_EQ(a.shared(), b.shared());
  // At this point `a`, `b` and the table hold the same copy, so `edit()` has to detach `a` before
  // the write; otherwise `b` would read 20 as well.
  a.edit().indent_left = 20;
  EXPECT_EQ(a->indent_left, 20);
  EXPECT_EQ(b->indent_left, 10);
  EXPECT_EQ(table.intern_para(f).shared(), b.shared()) << "the table still hands out the unchanged copy";
  const SharedPara empty;
  EXPECT_EQ(empty.shared(), nullptr);
  EXPECT_EQ(*empty, doc::ResolvedPara{});
  // One side holds null and the other a format of its own, so this equality can hold only by
  // comparing contents.
  EXPECT_TRUE(empty == SharedPara(doc::ResolvedPara{}));
  EXPECT_FALSE(a == b);
}

TEST(FormatTable, PruneForgetsOnlyUnheldFormatsPastTheBound) {
  FormatTable table;
  std::vector<SharedChar> held;
  for (size_t i = 0; i < FormatTable::MAX_KEPT; ++i) {
    doc::ResolvedChar f = plain();
    // Steps of 1/8 are exact in a float, so the sizes 1, 1.125, 1.25 and so on are all distinct
    // and each adds an entry.
    f.size = 1 + static_cast<float>(i) / 8;
    const SharedChar s = table.intern(f);
    // Formats with an even index stay held; for odd ones `s` was the last handle outside the table
    // once the iteration ends.
    if (i % 2 == 0) held.push_back(s);
  }
  table.prune();
  EXPECT_EQ(table.size(), FormatTable::MAX_KEPT) << "nothing is forgotten up to the bound";
  doc::ResolvedChar beyond = plain();
  // Must differ from the sizes above, or no entry is added and the bound is not passed. The loop
  // would reach 1000 at index 7992, so this works while `MAX_KEPT` is at most 7992.
  beyond.size = 1000;
  const SharedChar last = table.intern(beyond);
  EXPECT_EQ(*last, beyond);
  table.prune();
  // The extra one is `last`, still in scope and so still held.
  EXPECT_EQ(table.size(), held.size() + 1) << "past the bound the formats no one holds go";
  // A held format is still the one shared copy.
  EXPECT_EQ(table.intern(*held[3]), held[3]);
  doc::ResolvedChar again = plain();
  // This is the size from index 1, which was not held and is gone by now; interning it again has
  // to make an equal entry.
  again.size = 1 + 1.0f / 8;
  EXPECT_EQ(*table.intern(again), again);
}

// Style lists are shared only when every style has the same face and
// format record and floats equal bit for bit; a shared list changes alone.
TEST(FormatTable, SharesOnlyStyleListsEqualInEveryField) {
  FormatTable table;
  const SharedChar format = table.intern(plain());
  doc::ResolvedChar other_format = plain();
  other_format.bold = true;
  const SharedChar bold = table.intern(other_format);
  const StyleRun base{fonts::FaceRef::of(fonts::last_resort_face()), format, 10, 8, 2, 0, false, false};
  // Two equal entries let the cases change the second one, so a comparison that stopped after the
  // first would be caught.
  const std::vector<StyleRun> list{base, base};
  const SharedStyles first = table.intern_styles(list);
  // Without this, later identity checks could pass by comparing null with null.
  ASSERT_NE(first.shared(), nullptr);
  EXPECT_EQ(table.intern_styles(list).shared(), first.shared());
  struct Case {
    const char* name;
    void (*change)(StyleRun&, const SharedChar&);
  };
  // A format record counts by identity here: a separate copy with equal contents still makes a
  // different list.
  const Case cases[] = {
      {"another format record", [](StyleRun& s, const SharedChar& b) { s.format = b; }},
      {"an equal format record of its own",
       [](StyleRun& s, const SharedChar&) { s.format = std::make_shared<const doc::ResolvedChar>(*s.format); }},
      {"size", [](StyleRun& s, const SharedChar&) { s.size = 11; }},
      {"ascent", [](StyleRun& s, const SharedChar&) { s.ascent = 9; }},
      {"descent", [](StyleRun& s, const SharedChar&) { s.descent = 3; }},
      {"a shift of -0", [](StyleRun& s, const SharedChar&) { s.shift = -0.0f; }},
      {"synthetic bold", [](StyleRun& s, const SharedChar&) { s.synthetic_bold = true; }},
      {"synthetic italic", [](StyleRun& s, const SharedChar&) { s.synthetic_italic = true; }},
  };
  for (const Case& c : cases) {
    std::vector<StyleRun> changed = list;
    c.change(changed[1], bold);
    const SharedStyles got = table.intern_styles(changed);
    EXPECT_NE(got.shared(), first.shared()) << c.name;
    ASSERT_EQ(got.size(), 2u) << c.name;
    EXPECT_EQ(got[1].format, changed[1].format) << c.name;
    // Compared as bits because `==` would accept 0.0f where -0.0f was given.
    EXPECT_EQ(std::bit_cast<uint32_t>(got[1].shift), std::bit_cast<uint32_t>(changed[1].shift)) << c.name;
  }
  EXPECT_NE(table.intern_styles({base}).shared(), first.shared()) << "a shorter list";
  // An empty list gets a null handle.
  EXPECT_EQ(table.intern_styles({}).shared(), nullptr);
  SharedStyles mine = first;
  mine.edit()[0].size = 20;
  EXPECT_EQ(mine[0].size, 20);
  EXPECT_EQ(first[0].size, 10);
  EXPECT_EQ(table.intern_styles(list).shared(), first.shared()) << "the table still hands out the unchanged list";
  // Index 2 is one past the end of the two entries.
  EXPECT_THROW((void)first.at(2), std::out_of_range);
}

// Paragraphs laid out with one table share their formats and lay out
// exactly as paragraphs laid out alone.
TEST(FormatTable, ParagraphsShareFormatsAndLayOutAsAlone) {
  doc::Document d;
  doc::CharProps bold;
  bold.bold = true;
  std::vector<doc::Paragraph> paras;
  paras.push_back(doc::Paragraph::with_text("first paragraph of plain words", {}));
  paras.push_back(doc::Paragraph::with_text("second paragraph, plain again", {}));
  paras.push_back(doc::Paragraph::with_text("a bold paragraph", bold));
  FormatTable table;
  std::vector<ParaLayout> shared, alone;
  for (const doc::Paragraph& p : paras) {
    ParaEnv env;
    env.doc = &d;
    env.width = 120;
    // Laid out before `env.formats` is set, so this run does not use the table.
    alone.push_back(layout_para(p, env));
    env.formats = &table;
    shared.push_back(layout_para(p, env));
  }
  for (size_t i = 0; i < paras.size(); ++i) {
    // Stops the test on a mismatch, as the loop below indexes both lists with the same `k`.
    ASSERT_EQ(shared[i].styles.size(), alone[i].styles.size()) << i;
    for (size_t k = 0; k < shared[i].styles.size(); ++k) {
      EXPECT_EQ(*shared[i].styles[k].format, *alone[i].styles[k].format) << i;
      EXPECT_EQ(shared[i].styles[k].size, alone[i].styles[k].size) << i;
    }
    EXPECT_EQ(shared[i].clusters, alone[i].clusters) << i;
    EXPECT_EQ(shared[i].lines, alone[i].lines) << i;
    EXPECT_EQ(shared[i].glyphs, alone[i].glyphs) << i;
  }
  EXPECT_EQ(shared[0].styles[0].format, shared[1].styles[0].format);
  // Without the table even equal formats are separate copies, which shows that the sharing above
  // comes from the table.
  EXPECT_NE(alone[0].styles[0].format, alone[1].styles[0].format);
  EXPECT_FALSE(shared[2].styles.back().format == shared[0].styles.back().format);
  // The plain paragraphs share one style list.
  EXPECT_EQ(shared[0].styles.shared(), shared[1].styles.shared());
  EXPECT_NE(shared[0].styles.shared(), shared[2].styles.shared());
  // The paragraph format too: one copy for all three, equal to each alone.
  for (size_t i = 0; i < paras.size(); ++i) EXPECT_EQ(*shared[i].para, *alone[i].para) << i;
  EXPECT_EQ(shared[0].para.shared(), shared[2].para.shared());
  EXPECT_NE(alone[0].para.shared(), alone[1].para.shared());
  // Bold is a run property, so it adds no paragraph format. The count also covers the second
  // paragraph, which the handle check above leaves out.
  EXPECT_EQ(table.para_size(), 1u);
}

}  // namespace
}  // namespace brivel::layout::para
