#include "layout/para/layout_para.h"

#include "layout/para/para_layout.h"
#include "para_fixture.h"

#include "doc/document/document.h"
#include "doc/text/paragraph.h"

#include "unicode/line_break.h"
#include "unicode/unicode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace brivel::layout::para {
namespace {

// Paragraph layout reads fonts from the process-wide database: point it at
// no folder at all, so that these tests see the compiled-in faces only
// (ctest runs every test in a process of its own).
const bool NO_SYSTEM_FONTS = [] { return setenv("BRIVEL_FONT_DIRS", "", 0) == 0; }();

// A paragraph of runs: (text, hidden).
doc::Paragraph runs_para(std::initializer_list<std::pair<std::string_view, bool>> runs, float size = 12) {
  doc::Paragraph p;
  for (const auto& [text, hidden] : runs) {
    doc::CharProps props;
    props.size = size;
    if (hidden) props.hidden = true;
    p.text += text;
    p.runs.push_back(doc::Run{text.size(), props});
  }
  return p;
}

ParaLayout lay_out(const doc::Paragraph& p, float width = 400, bool show_hidden = false) {
  static const doc::Document doc;
  ParaEnv env;
  env.doc = &doc;
  env.width = width;
  env.show_hidden = show_hidden;
  return layout_para(p, env);
}

TEST(LayoutPara, EmptyParagraphHasItsBaseStyleAndOneLine) {
  ASSERT_TRUE(NO_SYSTEM_FONTS);
  const ParaLayout l = lay_out(doc::Paragraph());
  EXPECT_TRUE(l.clusters.empty());
  EXPECT_TRUE(l.glyphs.table().empty());
  EXPECT_EQ(l.styles.size(), 1u);
  ASSERT_EQ(l.lines.size(), 1u);
  EXPECT_GT(l.height, 0);
  EXPECT_EQ(l.text_len, 0u);
}

TEST(LayoutPara, SpecialCharactersMakeClustersOfTheirOwn) {
  const ParaLayout l = lay_out(runs_para({{"a\tb\nc\x0C" "d\x0E" "e\xEF\xBF\xBC", false}}));
  std::vector<ClusterKind> kinds;
  for (const Cluster& c : l.clusters) kinds.push_back(c.kind);
  using K = ClusterKind;
  EXPECT_EQ(kinds, (std::vector<K>{K::Text, K::Tab, K::Text, K::LineBreak, K::Text, K::PageBreak, K::Text,
                                   K::ColumnBreak, K::Text, K::Invisible}));
  EXPECT_TRUE(l.clusters[1].brk);  // a tab always allows a break after it
  ASSERT_EQ(l.lines.size(), 4u);
  EXPECT_EQ(l.lines[1].brk, LineEnd::PageBreak);
  EXPECT_EQ(l.lines[2].brk, LineEnd::ColumnBreak);
}

TEST(BreakOpportunities, SlashesAndTheEnd) {
  struct Case {
    const char* text;
    std::vector<uint64_t> want;
  };
  const Case cases[] = {
      {"a/b", {}},          // no break after a slash before a letter
      {"1/2", {}},          // nor before a digit
      {"a/ b", {3}},        // the space still allows one
      {"ab cd", {3}},       // the end of the text is never one
      {"a-b", {2}},
      {"", {}},
  };
  // Also into one list kept from text to text: each gives only its own.
  std::vector<uint64_t> reused;
  for (const Case& c : cases) {
    EXPECT_EQ(break_opportunities(c.text), c.want) << c.text;
    break_opportunities(c.text, reused);
    EXPECT_EQ(reused, c.want) << c.text;
  }
}

// Long texts are analysed and shaped a piece at a time; what comes out is
// what the whole text gives.
TEST(BreakOpportunities, LongTextGivesWhatTheWholeTextGives) {
  const std::string unit =
      "lorem ipsum (dolor) sit amet, \u201cquoted\u201d 1/2 a/b x-y 3.14 $5 100% \u00e9lite na\u00efve \u4e2d\u6587 "
      "\u0645\u0631\u062d\u0628\u0627 a  b \u00a0c ";
  std::string text;
  while (text.size() < 700 * 1024) text += unit;
  std::vector<uint64_t> whole;
  for (const unicode::LineBreakOpportunity& op : unicode::line_break_opportunities(text)) {
    if (op.offset >= text.size()) continue;
    if (op.offset > 0 && text[op.offset - 1] == '/') {
      const char32_t next = unicode::decode_utf8(text, op.offset).cp;
      if (unicode::is_alphabetic(next) || unicode::is_numeric(next)) continue;
    }
    whole.push_back(op.offset);
  }
  EXPECT_EQ(break_opportunities(text), whole);
}

TEST(LayoutPara, LongRunIsShapedAsItsShortPieces) {
  const std::string unit = "Lorem ipsum dolor sit amet, AVAST Te Yo. ";
  std::string text;
  while (text.size() < 200 * 1024) text += unit;
  const ParaLayout long_one = lay_out(runs_para({{text, false}}));
  const ParaLayout short_one = lay_out(runs_para({{unit, false}}));
  ASSERT_EQ(long_one.clusters.size(), text.size());
  ASSERT_EQ(short_one.clusters.size(), unit.size());
  // Every cluster as wide as the same character in the short text, but the
  // last space of a unit, whose kerning with the next unit's "L" the short
  // text does not have either way.
  size_t differing = 0;
  for (size_t i = 0; i < long_one.clusters.size(); ++i) {
    const size_t k = i % unit.size();
    if (k + 1 == unit.size()) continue;
    differing += long_one.clusters[i].width != short_one.clusters[k].width;
  }
  EXPECT_EQ(differing, 0u);
  // The vectors are sized to what they hold.
  EXPECT_LE(long_one.clusters.capacity(), long_one.clusters.size() + long_one.clusters.size() / 16);
  // Plain text keeps its glyphs in its clusters.
  EXPECT_TRUE(long_one.glyphs.table().empty());
  EXPECT_TRUE(long_one.glyphs.spans().empty());
}

TEST(LayoutPara, HiddenTextNeitherMakesNorTakesBreaks) {
  // "ab" + hidden " " + "cd": the break text is "abcd", without a break.
  const doc::Paragraph p = runs_para({{"ab", false}, {" ", true}, {"cd", false}});
  const ParaLayout hidden = lay_out(p);
  EXPECT_EQ(hidden.sides().hidden, (std::vector<TextRange>{{2, 3}}));
  for (const Cluster& c : hidden.clusters) {
    EXPECT_FALSE(c.brk) << c.start;
    if (c.start == 2) {
      EXPECT_EQ(c.kind, ClusterKind::Invisible);
      EXPECT_EQ(c.width, 0);
    }
  }
  // Shown, the space is laid out as any other and allows a break.
  const ParaLayout shown = lay_out(p, 400, true);
  EXPECT_TRUE(shown.sides().hidden.empty());
  bool space_breaks = false;
  for (const Cluster& c : shown.clusters)
    if (c.start == 2) space_breaks = c.kind == ClusterKind::Space && c.brk;
  EXPECT_TRUE(space_breaks);
  // Hidden text between two words keeps the break the visible space makes.
  const ParaLayout kept = lay_out(runs_para({{"ab ", false}, {"xx", true}, {"cd", false}}));
  EXPECT_TRUE(kept.clusters[2].brk);
}

TEST(LayoutPara, SoftHyphenIsAHyphenationPoint) {
  const ParaLayout l = lay_out(runs_para({{"hyphen\xC2\xAD" "ation", false}}));
  ASSERT_EQ(l.sides().hyphens.size(), 1u);
  const Cluster& c = l.clusters[l.sides().hyphens[0]];
  EXPECT_EQ(c.kind, ClusterKind::Invisible);
  EXPECT_EQ(l.glyphs.end_of(c), 8u);
  EXPECT_TRUE(c.brk);
  // Narrow enough, the line breaks there and shows a hyphen.
  const ParaLayout narrow = lay_out(runs_para({{"hyphen\xC2\xAD" "ation", false}}), 45);
  ASSERT_GE(narrow.lines.size(), 2u);
  EXPECT_EQ(narrow.lines[0].end, 8u);
  EXPECT_TRUE(narrow.lines[0].sides().hyphen);
}

// A paragraph of runs in languages: (text, language tag or none).
doc::Paragraph lang_para(std::initializer_list<std::pair<std::string_view, const char*>> runs) {
  doc::Paragraph p;
  for (const auto& [text, lang] : runs) {
    doc::CharProps props;
    props.size = 12;
    if (lang) props.lang = std::string(lang);
    p.text += text;
    p.runs.push_back(doc::Run{text.size(), props});
  }
  return p;
}

std::vector<uint64_t> hyphen_ends(const ParaLayout& l) {
  std::vector<uint64_t> out;
  for (uint32_t i : l.sides().hyphens) {
    EXPECT_TRUE(l.clusters[i].brk);
    out.push_back(l.glyphs.end_of(l.clusters[i]));
  }
  return out;
}

TEST(LayoutPara, AutomaticHyphenationPoints) {
  doc::Document on;
  on.settings.auto_hyphenation = true;
  doc::Document no_caps = on;
  no_caps.settings.hyphenate_caps = false;
  auto lay_out_in = [](const doc::Document& doc, const doc::Paragraph& p, float width = 400) {
    ParaEnv env;
    env.doc = &doc;
    env.width = width;
    return layout_para(p, env);
  };
  struct Case {
    const char* name;
    const doc::Document* doc;
    doc::Paragraph para;
    std::vector<uint64_t> want;  // byte offsets the hyphenation points end at
  };
  doc::Paragraph suppressed = lang_para({{"hyphenation tables", nullptr}});
  suppressed.props.make_mut().suppress_hyphens = true;
  const doc::Document off;
  const Case cases[] = {
      {"setting off", &off, lang_para({{"hyphenation tables", nullptr}}), {}},
      {"untagged is English", &on, lang_para({{"hyphenation tables", nullptr}}), {2, 6, 14}},
      {"English", &on, lang_para({{"hyphenation", "en-GB"}}), {2, 6}},
      // The language of the run holding the word's first character.
      {"Polish", &on, lang_para({{"szko", "pl-PL"}, {"\xC5\x82" "a", nullptr}}), {4}},
      {"other languages get none", &on, lang_para({{"hyphenation", "de-DE"}}), {}},
      {"words of 4 letters", &on, lang_para({{"abet", nullptr}}), {}},
      // hyphenateCaps (on by default) gives a word in capitals the breaks
      // of its lower-case form.
      {"capitals", &on, lang_para({{"Hyphenation HYPHENATION", nullptr}}), {2, 6, 14, 18}},
      {"capitals without hyphenateCaps", &no_caps, lang_para({{"Hyphenation HYPHENATION", nullptr}}), {2, 6}},
      // Listed, but with a letter the patterns cannot spell: the vowel
      // heuristic's ja-la-pe-ño, in bytes.
      {"outside the pattern alphabet", &on, lang_para({{"jalape\xC3\xB1o JALAPE\xC3\x91O", nullptr}}),
       {2, 4, 6, 12, 14, 16}},
      {"paragraph suppresses", &on, suppressed, {}},
      {"soft hyphens stay", &on, lang_para({{"ab\xC2\xAD" "cd", "de-DE"}}), {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hyphen_ends(lay_out_in(*c.doc, c.para)), c.want);
  }
  // Narrow enough, a line ends at an automatic point with a hyphen.
  const ParaLayout narrow = lay_out_in(on, lang_para({{"hyphenation", nullptr}}), 50);
  ASSERT_GE(narrow.lines.size(), 2u);
  EXPECT_TRUE(narrow.lines[0].sides().hyphen);
  EXPECT_TRUE(narrow.lines[0].end == 2 || narrow.lines[0].end == 6) << narrow.lines[0].end;
}

TEST(LayoutPara, DropCap) {
  doc::Paragraph p = runs_para({{"Hello world", false}});
  p.props.make_mut().drop_cap = 3;
  const ParaLayout l = lay_out(p);
  ASSERT_TRUE(l.sides().drop.present);
  EXPECT_EQ(l.sides().drop.lines, 3);
  ASSERT_GE(l.sides().drop.clusters, 1u);
  // (0.7 × 12 + 2 × 14.4) / 0.7
  EXPECT_NEAR(l.styles[l.clusters[0].style].size, 53.142857f, 1e-3);
  EXPECT_EQ(l.clusters[0].width, 0);
  EXPECT_NEAR(l.sides().drop.width, l.sides().drop.letter_width + 3.6f, 1e-4);
  EXPECT_GT(l.sides().drop.letter_width, 20);
  EXPECT_NEAR(l.lines[0].front_x(), l.sides().drop.width, 1e-4);

  for (const char* text : {"H", "\tHello", " Hello"}) {
    doc::Paragraph none = runs_para({{text, false}});
    none.props.make_mut().drop_cap = 3;
    EXPECT_FALSE(lay_out(none).sides_mut().drop.present) << text;
  }
}

TEST(LayoutPara, CharacterGridCentresGlyphsInCells) {
  const doc::Paragraph p = runs_para({{"i", false}});
  const ParaLayout free = lay_out(p);
  ASSERT_EQ(free.clusters.size(), 1u);
  const float natural = free.clusters[0].width;
  const float glyph_x = free.glyphs.of(free.clusters[0]).begin()->x;

  static const doc::Document doc;
  ParaEnv env;
  env.doc = &doc;
  env.width = 400;
  env.grid = Grid{true, 18, true, 10.5f, 10.5f, true};
  const ParaLayout snapped = layout_para(p, env);
  const float cells = std::ceil(natural / 10.5f - 0.01f);
  EXPECT_FLOAT_EQ(snapped.clusters[0].width, cells * 10.5f);
  ASSERT_EQ(snapped.glyphs.count(snapped.clusters[0]), 1u);
  EXPECT_FLOAT_EQ(snapped.glyphs.of(snapped.clusters[0])[0].x, glyph_x + (cells * 10.5f - natural) / 2);
  // Without snapToChars a Latin letter keeps its width.
  env.grid.snap_to_chars = false;
  EXPECT_FLOAT_EQ(layout_para(p, env).clusters[0].width, natural);
}

TEST(LayoutPara, RightToLeftTextGetsLevels) {
  const ParaLayout latin = lay_out(runs_para({{"plain", false}}));
  EXPECT_TRUE(latin.sides().levels.empty());
  EXPECT_TRUE(latin.lines[0].sides().vis.empty());
  const ParaLayout hebrew = lay_out(runs_para({{"a \xD7\x90\xD7\x91", false}}));
  EXPECT_EQ(hebrew.sides().levels, (std::vector<uint8_t>{0, 0, 1, 1, 1, 1}));
  EXPECT_FALSE(hebrew.lines[0].sides().vis.empty());
}

TEST(LayoutPara, ListIndentsUnlessTheParagraphSetsItsOwn) {
  static const doc::Document doc;
  doc::Level level;
  level.indent = 50;
  level.hanging = 20;
  ParaEnv env;
  env.doc = &doc;
  env.width = 400;
  env.label = std::make_pair(std::string("1."), level);
  doc::Paragraph p = runs_para({{"item", false}});
  ParaLayout l = layout_para(p, env);
  EXPECT_FLOAT_EQ(l.para->indent_left, 50);
  EXPECT_FLOAT_EQ(l.para->indent_first, -20);
  p.props.make_mut().indent_left = 10;
  l = layout_para(p, env);
  EXPECT_FLOAT_EQ(l.para->indent_left, 10);
  EXPECT_FLOAT_EQ(l.para->indent_first, -20);
}

// Clusters whose text is longer than a cluster's record can say (a letter
// with hundreds of marks) keep their exact range: the clusters still cover
// the text one after another, the lines end where their last cluster ends,
// and short clusters beside them are unchanged.
TEST(LayoutPara, LongClustersKeepTheirRanges) {
  const auto marked = [](const char* base, int marks) {
    std::string out = base;
    for (int i = 0; i < marks; ++i) out += "\u0301";
    return out;
  };
  const std::string long_one = marked("e", 150);  // 301 bytes, one grapheme
  const std::string hidden(1000, 'x');
  struct Case {
    const char* name;
    doc::Paragraph para;
    // The range one cluster must have.
    TextRange want;
    bool in_record;
  };
  const Case cases[] = {
      {"between words", runs_para({{"ab ", false}, {long_one, false}, {" cd ef", false}}), {3, 304}, false},
      {"first", runs_para({{long_one, false}, {hidden, true}, {"z", false}}), {0, 301}, false},
      {"after hidden text", runs_para({{"q", false}, {hidden, true}, {long_one, false}}), {1001, 1302}, false},
      {"two", runs_para({{long_one + " " + long_one, false}}), {302, 603}, false},
      {"just short", runs_para({{"a", false}, {marked("\u00e9", 126), false}, {"b", false}}), {1, 255}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const float width : {400.0f, 30.0f}) {
      SCOPED_TRACE(width);
      const ParaLayout l = lay_out(c.para, width);
      uint64_t at = 0;
      const Cluster* found = nullptr;
      for (const Cluster& cl : l.clusters) {
        EXPECT_EQ(cl.start, at);
        at = l.glyphs.end_of(cl);
        if (cl.start == c.want.first && at == c.want.second) found = &cl;
      }
      EXPECT_EQ(at, c.para.text.size());
      ASSERT_TRUE(found);
      EXPECT_EQ(found->len != LONG_CLUSTER, c.in_record);
      ASSERT_FALSE(l.lines.empty());
      uint64_t line_at = 0;
      for (const Line& line : l.lines) {
        EXPECT_EQ(line.start, line_at);
        line_at = line.end;
      }
      EXPECT_EQ(line_at, c.para.text.size());
    }
  }
}

}  // namespace
}  // namespace brivel::layout::para
