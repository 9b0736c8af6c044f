// Styled runs shaped with fallback faces, over the fixture font folder
// (subsets of Noto fonts; the machine's font folders are never read).
#include "layout/para/builder.h"

#include "fonts/font_db.h"
#include "fonts/shape.h"
#include "fonts/word.h"
#include "json/reader.h"
#include "json/value.h"
#include "support/files.h"
#include "unicode/unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace brivel::layout::para {
namespace {

using doc::ResolvedChar;

fonts::FontDb& fixture_db() {
  static const auto db = fonts::FontDb::with_font_dirs({test::data_path("fonts")});
  return *db;
}

SharedChar format_of(std::string font, float size = 10) {
  ResolvedChar f;
  f.font = std::move(font);
  f.size = size;
  return std::make_shared<const ResolvedChar>(std::move(f));
}

template <typename Edit>
SharedChar edited(std::string font, Edit edit) {
  ResolvedChar f;
  f.font = std::move(font);
  f.size = 10;
  edit(f);
  return std::make_shared<const ResolvedChar>(std::move(f));
}

// A run of clusters of one style, with the text they cover.
struct Segment {
  std::string text;
  uint16_t style = 0;
  size_t first_cluster = 0;
  size_t end_cluster = 0;
};

std::vector<Segment> segments(const Builder& b, std::string_view text, uint64_t base = 0) {
  std::vector<Segment> out;
  for (size_t i = 0; i < b.clusters.size(); ++i) {
    const Cluster& c = b.clusters[i];
    if (out.empty() || out.back().style != c.style) out.push_back(Segment{"", c.style, i, i});
    out.back().text += text.substr(c.start - base, b.glyphs.end_of(c) - c.start);
    out.back().end_cluster = i + 1;
  }
  return out;
}

std::string families(const Builder& b, std::string_view text) {
  std::string out;
  for (const Segment& s : segments(b, text)) {
    if (!out.empty()) out += " | ";
    out += s.text + "=" + b.styles[s.style].face->family;
  }
  return out;
}

// The segments of segments.txt: family and the text the shaper saw.
struct Expected {
  std::string family;
  std::string shaped;
  bool rtl = false;
};

std::map<std::string, Expected> expected_segments() {
  std::map<std::string, Expected> out;
  std::istringstream in(test::read_file(test::data_path("shaping/segments.txt")));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::string field;
    std::istringstream fields(line);
    while (std::getline(fields, field, '|')) f.push_back(field);
    if (f.size() == 5) out[f[0]] = Expected{f[1], f[3], f[4] == "rtl"};
  }
  return out;
}

// Compares a segment's glyphs with what hb-shape gave for it: the same
// glyphs in logical order, each at the pen position of the glyphs before it
// in the segment plus its offset, scaled to the style's size.
void expect_as_hb_shape(const Builder& b, const Segment& seg, const std::string& name) {
  SCOPED_TRACE(name);
  static const std::map<std::string, Expected> all = expected_segments();
  ASSERT_TRUE(all.contains(name));
  const Expected& e = all.at(name);
  const StyleRun& style = b.styles[seg.style];
  EXPECT_EQ(style.face->family, e.family);
  const auto parsed = json::parse(test::read_file(test::data_path("shaping/" + name + ".json")));
  ASSERT_TRUE(parsed.has_value());
  std::vector<json::Value> hb = *parsed->as_array();
  // hb-shape gives right-to-left glyphs in visual order; logical order puts
  // the groups of one cluster in text order and keeps each group as it is.
  if (e.rtl) {
    std::vector<std::vector<json::Value>> groups;
    for (const json::Value& g : hb) {
      if (groups.empty() || *groups.back().front().get("cl") != *g.get("cl")) groups.emplace_back();
      groups.back().push_back(g);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
      return *a.front().get("cl")->as_u64() < *b.front().get("cl")->as_u64();
    });
    hb.clear();
    for (const auto& group : groups) hb.insert(hb.end(), group.begin(), group.end());
  }

  std::vector<Glyph> ours;
  std::vector<float> ours_x;
  float left = 0;
  for (size_t i = seg.first_cluster; i < seg.end_cluster; ++i) {
    const Cluster& c = b.clusters[i];
    for (const Glyph& g : b.glyphs.of(c)) {
      ours.push_back(g);
      ours_x.push_back(left + g.x);
    }
    left += c.width;
  }
  ASSERT_EQ(ours.size(), hb.size());
  const float k = style.size / float(style.face->units_per_em) * style.format->scale / 100;
  float pen = 0;
  for (size_t i = 0; i < hb.size(); ++i) {
    const auto num = [&](const char* key) { return float(*hb[i].get(key)->as_i64()); };
    EXPECT_EQ(ours[i].id, *hb[i].get("g")->as_u64()) << "glyph " << i;
    EXPECT_NEAR(ours_x[i], pen + num("dx") * k, 1e-3) << "glyph " << i;
    EXPECT_NEAR(ours[i].y, num("dy") * style.size / float(style.face->units_per_em), 1e-3) << "glyph " << i;
    pen += num("ax") * k;
  }
}

// Every fallback segment is shaped as hb-shape shapes it with that face.
TEST(Builder, SegmentsShapeAsTheReferenceShaper) {
  const ParaEnv env;
  struct Case {
    const char* what;
    SharedChar format;
    std::string text;
    std::vector<uint8_t> levels;
    std::vector<std::pair<std::string, std::string>> segments;  // (text, expected segment)
  };
  const auto hebrew = edited("Noto Sans", [](ResolvedChar& f) { f.font_cs = "Noto Sans Hebrew"; });
  const auto small_caps = edited("Noto Sans", [](ResolvedChar& f) { f.small_caps = true; });
  const auto caps = edited("Noto Sans", [](ResolvedChar& f) { f.caps = true; });
  const std::string mixed = "Hello مرحبا สวัสดี 日本語";
  const std::vector<Case> cases = {
      {"Latin, Arabic, Thai and CJK",
       format_of("Noto Sans"),
       mixed,
       {},
       {{"Hello ", "mixed-latin"},
        {"مرحبا", "mixed-arabic"},
        {" ", "mixed-space"},
        {"สวัสดี", "mixed-thai"},
        {" ", "mixed-space"},
        {"日本語", "mixed-cjk"}}},
      {"Hebrew with points in the run's complex-script font", hebrew, "שָׁלוֹם", {}, {{"שָׁלוֹם", "hebrew"}}},
      {"Hebrew by the paragraph's levels",
       hebrew,
       "שָׁלוֹם",
       std::vector<uint8_t>(14, 1),
       {{"שָׁלוֹם", "hebrew"}}},
      {"small caps: three segments", small_caps, "aBc", {}, {{"a", "caps-a"}, {"B", "caps-B"}, {"c", "caps-c"}}},
      {"all caps: sharp s as one S", caps, "Straße", {}, {{"Straße", "strasse"}}},
      {"a combining accent stays with its letter's face", format_of("Noto Sans"), "e\u0301", {}, {{"e\u0301", "accent"}}},
      {"Latin in a face without Latin: one fallback segment",
       format_of("Noto Sans Thai"),
       "Hello",
       {},
       {{"Hello", "hello-fallback"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Builder b(env, c.levels, fixture_db());
    b.shape_with(c.text, 0, c.format, c.levels.empty() ? Direction::FromText : Direction::FromLevels);
    const std::vector<Segment> segs = segments(b, c.text);
    ASSERT_EQ(segs.size(), c.segments.size()) << families(b, c.text);
    for (size_t i = 0; i < segs.size(); ++i) {
      EXPECT_EQ(segs[i].text, c.segments[i].first);
      expect_as_hb_shape(b, segs[i], c.segments[i].second);
    }
    // Clusters tile the text in order.
    uint64_t at = 0;
    for (const Cluster& cl : b.clusters) {
      EXPECT_EQ(cl.start, at);
      at = b.glyphs.end_of(cl);
    }
    EXPECT_EQ(at, c.text.size());
  }
}

// Which face draws what: one line per case, the segments as text=family.
TEST(Builder, FaceChoices) {
  const ParaEnv env;
  const auto with_east_asian = [](std::string font_ea) {
    return edited("Noto Sans", [&](ResolvedChar& f) { f.font_ea = font_ea; });
  };
  struct Case {
    const char* what;
    SharedChar format;
    std::string text;
    std::string segments;
  };
  const std::vector<Case> cases = {
      {"an accent follows its letter's fallback face", format_of("Noto Sans Thai"), "e\u0301",
       "e\u0301=Source Sans 3"},
      {"a no-break space the face lacks is never searched", format_of("Noto Sans"), "a\u00A0b", "a\u00A0b=Noto Sans"},
      {"a Hebrew letter without a complex-script font falls back", format_of("Noto Sans"), "ab\u05D0",
       "ab=Noto Sans | \u05D0=Noto Sans Hebrew"},
      {"the run's East Asian font", with_east_asian("Noto Sans CJK JP"), "a日한", "a=Noto Sans | 日한=Noto Sans CJK JP"},
      {"an East Asian font that is not there: the East Asian fallback", with_east_asian("No Such Font"), "a日",
       "a=Noto Sans | 日=Noto Sans CJK JP"},
      {"East Asian text without an East Asian font", format_of("Noto Sans"), "日本 本日",
       "日本=Noto Sans CJK JP |  =Noto Sans | 本日=Noto Sans CJK JP"},
      {"an ideographic space the run's face lacks is never searched (the shaper draws a space)", format_of("Noto Sans"),
       "日\u3000本", "日=Noto Sans CJK JP | \u3000=Noto Sans | 本=Noto Sans CJK JP"},
      {"a character no face covers keeps the run's face", format_of("Noto Sans"), "a\u16A0", "a\u16A0=Noto Sans"},
      {"ASCII after a fallback letter goes back to the run's face", format_of("Noto Sans"), "ab\u05D0cd ef",
       "ab=Noto Sans | \u05D0=Noto Sans Hebrew | cd ef=Noto Sans"},
      {"ASCII the run's face lacks after text it draws falls back", format_of("Noto Sans Thai"),
       "\u0E2A\u0E27 Hi \u0E2A",
       "\u0E2A\u0E27=Noto Sans Thai |  =Noto Sans Thai | Hi=Source Sans 3 |  =Noto Sans Thai | \u0E2A=Noto Sans Thai"},
      {"small caps part ASCII letters by case", edited("Noto Sans", [](ResolvedChar& f) { f.small_caps = true; }),
       "Ab cD", "A=Noto Sans | b=Noto Sans |  =Noto Sans | c=Noto Sans | D=Noto Sans"},
  };
  for (const Case& c : cases) {
    Builder b(env, {}, fixture_db());
    b.shape_with(c.text, 0, c.format, Direction::FromText);
    EXPECT_EQ(families(b, c.text), c.segments) << c.what;
  }
}

// Clusters are grapheme clusters of each segment.
TEST(Builder, ClusterBoundaries) {
  const ParaEnv env;
  struct Case {
    std::string text;
    std::vector<uint64_t> starts;
  };
  const std::vector<Case> cases = {
      {"ab", {0, 1}},
      {"a\r\nb", {0, 1, 3}},
      {"e\u0301x", {0, 3}},
      {"\u0628\u064E\u0628", {0, 4}},           // a haraka stays with its letter
      {"\u0E2A\u0E27\u0E31\u0E2A", {0, 3, 9}},  // Thai vowel sign above
      {"\U0001F1EF\U0001F1F5x", {0, 8}},         // a flag is one cluster
      {"\uD55C\u1100\u1161", {0, 3}},            // a syllable, then jamo L V as one
      {"a\xFF\xC3" "b", {0, 1, 2, 3}},             // ill-formed bytes: one cluster each
  };
  for (const Case& c : cases) {
    Builder b(env, {}, fixture_db());
    b.shape_with(c.text, 0, format_of("Noto Sans"), Direction::FromText);
    std::vector<uint64_t> starts;
    for (const Cluster& cl : b.clusters) starts.push_back(cl.start);
    EXPECT_EQ(starts, c.starts) << families(b, c.text);
  }
}

TEST(Builder, StylesOfSizesShiftsAndFaces) {
  const ParaEnv env;
  const auto superscript = edited("Noto Sans", [](ResolvedChar& f) { f.vert_align = doc::VertAlign::Superscript; });
  const auto subscript = edited("Noto Sans", [](ResolvedChar& f) {
    f.vert_align = doc::VertAlign::Subscript;
    f.position = 2;
  });
  const auto small_caps = edited("Noto Sans", [](ResolvedChar& f) {
    f.small_caps = true;
    f.vert_align = doc::VertAlign::Superscript;
  });
  const auto hebrew = edited("Noto Sans", [](ResolvedChar& f) {
    f.font_cs = "Noto Sans Hebrew";
    f.size_cs = 14;
    f.bold_cs = true;
  });
  struct Case {
    const char* what;
    SharedChar format;
    std::string text;
    std::string family;
    float size, shift;
    bool synthetic_bold;
  };
  const std::vector<Case> cases = {
      {"plain", format_of("Noto Sans"), "ab", "Noto Sans", 10, 0, false},
      {"superscript 10 pt", superscript, "ab", "Noto Sans", 6.5f, 3.3f, false},
      {"subscript with a position", subscript, "ab", "Noto Sans", 6.5f, 2 - 1.4f, false},
      {"small caps in superscript", small_caps, "ab", "Noto Sans", 10 * 0.65f * 0.8f, 3.3f, false},
      {"Hebrew takes the complex-script size and bold", hebrew, "ש", "Noto Sans Hebrew", 14, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Builder b(env, {}, fixture_db());
    b.shape_with(c.text, 0, c.format, Direction::FromText);
    ASSERT_FALSE(b.clusters.empty());
    const StyleRun& s = b.styles[b.clusters[0].style];
    EXPECT_EQ(s.face->family, c.family);
    EXPECT_FLOAT_EQ(s.size, c.size);
    EXPECT_NEAR(s.shift, c.shift, 1e-5);
    EXPECT_EQ(s.synthetic_bold, c.synthetic_bold);
    EXPECT_FALSE(s.synthetic_italic);
    const float units = float(s.face->units_per_em);
    EXPECT_GT(s.ascent, 0);
    EXPECT_NEAR(s.ascent, float(fonts::word::line_metrics(*s.face).first) * s.size / units, 1e-4);
  }
}

TEST(Builder, ClusterKindsWidthsAndOffsets) {
  const ParaEnv env;
  const auto spaced = edited("Noto Sans", [](ResolvedChar& f) { f.spacing = 1.5f; });
  Builder b(env, {}, fixture_db());
  const std::string text = "a\u00ADb. ,";
  b.shape_with(text, 100, spaced, Direction::FromText);
  struct Want {
    ClusterKind kind;
    uint64_t start, end;
    bool lone_punct;
  };
  const std::vector<Want> want = {
      {ClusterKind::Text, 100, 101, false},      {ClusterKind::Invisible, 101, 103, false},
      {ClusterKind::Text, 103, 104, false},      {ClusterKind::Text, 104, 105, true},
      {ClusterKind::Space, 105, 106, false},     {ClusterKind::Text, 106, 107, true},
  };
  ASSERT_EQ(b.clusters.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    const Cluster& c = b.clusters[i];
    EXPECT_EQ(c.kind, want[i].kind);
    EXPECT_EQ(c.start, want[i].start);
    EXPECT_EQ(b.glyphs.end_of(c), want[i].end);
    EXPECT_EQ(c.lone_punct, want[i].lone_punct);
    EXPECT_FALSE(c.brk);
    // The soft hyphen has no width even with character spacing; every
    // other cluster carries the spacing.
    if (c.kind == ClusterKind::Invisible) EXPECT_EQ(c.width, 0);
    else EXPECT_GT(c.width, 1.5f);
  }
  // Plain text has no object indexes or heights of its own.
  EXPECT_TRUE(b.extents.empty());
  // One style for the whole text: the soft hyphen follows the letter before.
  EXPECT_EQ(b.styles.size(), 1u);

  // Nothing happens for an empty text.
  b.shape_with("", 7, spaced, Direction::FromText);
  EXPECT_EQ(b.clusters.size(), want.size());
}

// The clusters of a text of one style whose characters are clusters of
// their own, worked out from the shaper's glyphs of the whole text: each
// character's glyphs placed one after another from its left edge.
void expect_as_shaped_whole(const Builder& b, std::string_view text, uint64_t base) {
  ASSERT_FALSE(b.clusters.empty());
  const StyleRun& run = b.styles[b.clusters[0].style];
  const doc::ResolvedChar& f = *run.format;
  const auto shaped = fonts::shape_run(*run.face, text, {}, fonts::same_char, false);
  const float k = run.size / std::max(float(run.face->units_per_em), 1.0f);
  const float s = f.scale / 100.0f;
  size_t g = 0;
  size_t i = 0;
  for (auto [c, off, len] : unicode::Utf8Chars(text)) {
    SCOPED_TRACE(off);
    ASSERT_LT(i, b.clusters.size());
    const Cluster& cl = b.clusters[i++];
    EXPECT_EQ(cl.style, b.clusters[0].style);
    EXPECT_EQ(cl.start, base + off);
    EXPECT_EQ(b.glyphs.end_of(cl), base + off + len);
    EXPECT_EQ(cl.kind, c == U' ' ? ClusterKind::Space : c == 0xAD ? ClusterKind::Invisible : ClusterKind::Text);
    EXPECT_EQ(cl.lone_punct, c == U'.' || c == U',');
    std::vector<Glyph> want;
    float pen = 0;
    for (; g < shaped.size() && shaped[g].cluster < off + len; ++g) {
      want.push_back(Glyph{.id = shaped[g].glyph,
                           .x = pen + float(shaped[g].x_offset) * k * s,
                           .y = float(shaped[g].y_offset) * k});
      pen += float(shaped[g].x_advance) * k * s;
    }
    const ClusterGlyphs got = b.glyphs.of(cl);
    EXPECT_EQ(std::vector<Glyph>(got.begin(), got.end()), want);
    const float width = cl.kind == ClusterKind::Invisible ? 0 : pen + f.spacing;
    EXPECT_EQ(std::bit_cast<uint32_t>(cl.width), std::bit_cast<uint32_t>(width)) << cl.width << " " << width;
  }
  EXPECT_EQ(i, b.clusters.size());
}

// Words met again, at other places, sizes, scales and spacings, get the
// clusters a fresh shaping gives: nothing of an earlier paragraph's
// clusters is left in theirs. Each case is shaped twice in a row.
TEST(Builder, WordsMetAgainGetTheClustersOfAFreshShaping) {
  const ParaEnv env;
  const std::string words = "the cat and the hat, the end.";
  const auto sized = [](float size) { return edited("Noto Sans", [&](ResolvedChar& f) { f.size = size; }); };
  struct Case {
    const char* what;
    SharedChar format;
    std::string text;
    uint64_t base;
  };
  const std::vector<Case> cases = {
      {"first met", format_of("Noto Sans"), words, 0},
      {"at another place", format_of("Noto Sans"), words, 1000},
      {"in a part of a paragraph", format_of("Noto Sans"), "hat the cat", 7},
      {"at another size", sized(12), words, 0},
      {"at another scale", edited("Noto Sans", [](ResolvedChar& f) { f.scale = 150; }), words, 0},
      {"with letter spacing", edited("Noto Sans", [](ResolvedChar& f) { f.spacing = 1.5f; }), words, 0},
      {"with negative letter spacing", edited("Noto Sans", [](ResolvedChar& f) { f.spacing = -0.5f; }), words, 0},
      {"back at the first size", format_of("Noto Sans"), words, 3},
      {"in another face", format_of("Source Serif 4"), words, 0},
      {"ligatures leave clusters without glyphs", format_of("Source Serif 4"), "office affix office", 0},
      {"numbers without a letter, shaped whole", format_of("Noto Sans"), "12 345.", 0},
      {"the same numbers at another size", sized(14), "12 345.", 20},
      {"letters of two bytes", format_of("Source Sans 3"), "na\u00EFve caf\u00E9 na\u00EFve", 0},
      {"a soft hyphen has no width", edited("Noto Sans", [](ResolvedChar& f) { f.spacing = 1.5f; }),
       "co\u00ADop co\u00ADop", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      Builder b(env, {}, fixture_db());
      b.shape_with(c.text, c.base, c.format, Direction::FromText);
      expect_as_shaped_whole(b, c.text, c.base);
    }
  }
}

TEST(Builder, InterningKeepsOneStylePerFormatFaceAndForm) {
  const ParaEnv env;
  Builder b(env, {}, fixture_db());
  const auto a = format_of("Noto Sans");
  const auto a_again = format_of("Noto Sans");  // equal, another object
  const auto bold = edited("Noto Sans", [](ResolvedChar& f) { f.bold = true; });
  const auto red = edited("Noto Sans", [](ResolvedChar& f) { f.color = doc::TextColor::of({255, 0, 0}); });
  const uint16_t s0 = b.style(a, std::nullopt, CaseForm::Normal);
  EXPECT_EQ(b.style(a, std::nullopt, CaseForm::Normal), s0);
  EXPECT_EQ(b.style(a_again, std::nullopt, CaseForm::Normal), s0);
  const uint16_t caps = b.style(a, std::nullopt, CaseForm::SmallCaps);
  const uint16_t bolder = b.style(bold, std::nullopt, CaseForm::Normal);
  const uint16_t redder = b.style(red, std::nullopt, CaseForm::Normal);
  const fonts::FaceRef thai = fonts::FaceRef::of(fixture_db().face("Noto Sans Thai", "Regular"));
  ASSERT_EQ(thai->family, "Noto Sans Thai");
  const uint16_t other_face = b.style(a, thai, CaseForm::Normal);
  EXPECT_EQ((std::vector<uint16_t>{s0, caps, bolder, redder, other_face}), (std::vector<uint16_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(b.style(a_again, thai, CaseForm::Normal), other_face);
  EXPECT_EQ(b.styles.size(), 5u);
  // A given face: synthetic bold when it is lighter than 600.
  EXPECT_TRUE(b.styles[b.style(bold, thai, CaseForm::Normal)].synthetic_bold);
}

TEST(Builder, InterningPastManyStylesFindsTheFirstEqualOne) {
  // Styles of one paragraph are found one by one at first and through an
  // index once there are many: whichever way, an equal format (the same
  // object or an equal one) with the same face and form finds the style
  // interned first, and anything else gets a style of its own.
  const ParaEnv env;
  Builder b(env, {}, fixture_db());
  const fonts::FaceRef thai = fonts::FaceRef::of(fixture_db().face("Noto Sans Thai", "Regular"));
  std::vector<SharedChar> formats;
  for (int i = 0; i < 3 * int(MAX_STYLE_CANDIDATES); ++i) formats.push_back(format_of("Noto Sans", 6 + 0.25f * float(i)));
  struct Asked {
    size_t format;
    bool other_face;
    CaseForm form;
  };
  std::vector<Asked> asked;
  for (size_t i = 0; i < formats.size(); ++i) {
    asked.push_back({i, false, CaseForm::Normal});
    if (i % 5 == 0) asked.push_back({i, true, CaseForm::Normal});
    if (i % 7 == 0) asked.push_back({i, false, CaseForm::SmallCaps});
  }
  std::map<std::tuple<size_t, bool, CaseForm>, uint16_t> first;
  const auto ask = [&](const Asked& a, const SharedChar& format) {
    const uint16_t got = b.style(format, a.other_face ? std::optional(thai) : std::nullopt, a.form);
    const auto [it, fresh] = first.try_emplace({a.format, a.other_face, a.form}, got);
    if (fresh) EXPECT_EQ(got, b.styles.size() - 1) << "a new style for format " << a.format;
    else EXPECT_EQ(got, it->second) << "format " << a.format << " asked again";
  };
  for (size_t round = 0; round < 2; ++round) {
    for (const Asked& a : asked) {
      SCOPED_TRACE(::testing::Message() << "round " << round << " format " << a.format);
      ask(a, formats[a.format]);
      // An equal format of its own finds the same style.
      ask(a, format_of("Noto Sans", formats[a.format]->size));
    }
  }
  EXPECT_EQ(b.styles.size(), first.size());
  for (const auto& [key, index] : first) {
    const StyleRun& s = b.styles[index];
    EXPECT_EQ(s.format->size, formats[std::get<0>(key)]->size);
    EXPECT_EQ(s.face->family, std::get<1>(key) ? "Noto Sans Thai" : "Noto Sans");
  }
}

TEST(Builder, FontsAddedBetweenPiecesAreUsedFromThenOn) {
  const ParaEnv env;
  const auto db = fonts::FontDb::with_font_dirs({test::data_path("fonts")});
  Builder b(env, {}, *db);
  b.shape_with("a", 0, format_of("DejaVu Serif"), Direction::FromText);
  ASSERT_EQ(b.clusters.size(), 1u);
  EXPECT_NE(b.styles[b.clusters[0].style].face->family, "DejaVu Serif");
  ASSERT_GT(db->add_fonts({test::read_bytes(test::data_path("math/fonts/nomath/DejaVuSerif-subset.ttf"))}), 0u);
  db->fonts_changed();
  b.shape_with("a", 1, format_of("DejaVu Serif"), Direction::FromText);
  ASSERT_EQ(b.clusters.size(), 2u);
  EXPECT_EQ(b.styles[b.clusters[1].style].face->family, "DejaVu Serif");
}

TEST(Builder, DirectionFromLevels) {
  const ParaEnv env;
  // "ab" left to right, then Arabic at odd levels: two segments, the Arabic
  // one shaped right to left (in logical order).
  const std::string text = "ab مرحبا";
  std::vector<uint8_t> levels(text.size(), 0);
  for (size_t i = 3; i < text.size(); ++i) levels[i] = 1;
  Builder b(env, levels, fixture_db());
  b.shape_with(text.substr(3), 3, format_of("Noto Sans"), Direction::FromLevels);
  const std::vector<Segment> segs = segments(b, text.substr(3), 3);
  ASSERT_EQ(segs.size(), 1u);
  expect_as_hb_shape(b, segs[0], "mixed-arabic");
}

TEST(Builder, AtomicTexts) {
  const ParaEnv env;
  Builder b(env, {}, fixture_db());
  const auto f = format_of("Noto Sans");
  b.shape_with("x", 0, f, Direction::FromText);
  const float x_width = b.clusters[0].width;

  // A field result "12" standing for the three bytes [1, 4).
  const uint64_t at = b.shape_atomic("12", 1, 4, f);
  ASSERT_EQ(at, 1u);
  ASSERT_EQ(b.clusters.size(), 2u);
  const Cluster& c = b.clusters[1];
  EXPECT_EQ(c.kind, ClusterKind::Text);
  EXPECT_EQ(c.start, 1u);
  EXPECT_EQ(b.glyphs.end_of(c), 4u);
  ASSERT_EQ(b.glyphs.count(c), 2u);
  // The second glyph stands after the first: one sequence in one cluster.
  const float one = b.glyphs.of(c)[1].x;
  EXPECT_GT(one, 0);
  EXPECT_NEAR(c.width, one * 2, 1e-4);  // tabular digits: both as wide
  ASSERT_EQ(b.atomics.size(), 1u);
  EXPECT_EQ(b.atomics[0].cluster, 1u);
  EXPECT_EQ(b.atomics[0].text, "12");
  EXPECT_EQ(b.atomics[0].ranges, (std::vector<TextRange>{{0, 1}, {1, 2}}));
  EXPECT_GT(x_width, 0);

  // An empty result: one invisible cluster, no atomic text.
  EXPECT_EQ(b.shape_atomic("", 4, 7, f), 2u);
  ASSERT_EQ(b.clusters.size(), 3u);
  EXPECT_EQ(b.clusters[2].kind, ClusterKind::Invisible);
  EXPECT_EQ(b.clusters[2].width, 0);
  EXPECT_EQ(b.glyphs.count(b.clusters[2]), 0u);
  EXPECT_EQ(b.atomics.size(), 1u);

  // A letter with an accent the face lacks: the accent's glyph shows the
  // letter's range too.
  b.shape_atomic("e\u0301", 7, 8, f);
  EXPECT_EQ(b.atomics.back().ranges, (std::vector<TextRange>{{0, 3}, {0, 3}}));

  // Results standing for more text than a cluster's record holds, shown
  // and empty, and a letter after them.
  const uint64_t shown = b.shape_atomic("34", 8, 2008, f);
  const uint64_t empty = b.shape_atomic("", 2008, 5000, f);
  b.shape_with("x", 5000, f, Direction::FromText);
  ASSERT_EQ(b.clusters.size(), 7u);
  EXPECT_EQ(b.clusters[shown].start, 8u);
  EXPECT_EQ(b.glyphs.end_of(b.clusters[shown]), 2008u);
  EXPECT_EQ(b.glyphs.count(b.clusters[shown]), 2u);
  EXPECT_EQ(b.clusters[empty].start, 2008u);
  EXPECT_EQ(b.glyphs.end_of(b.clusters[empty]), 5000u);
  EXPECT_EQ(b.clusters[6].start, 5000u);
  EXPECT_EQ(b.glyphs.end_of(b.clusters[6]), 5001u);
  EXPECT_EQ(b.clusters[6].width, x_width);
}

TEST(Builder, HyphenGlyph) {
  const ParaEnv env;
  Builder b(env, {}, fixture_db());
  const auto scaled = edited("Noto Sans", [](ResolvedChar& f) { f.scale = 50; });
  const uint16_t noto = b.style(scaled, std::nullopt, CaseForm::Normal);
  const uint16_t thai = b.style(format_of("Noto Sans Thai"), std::nullopt, CaseForm::Normal);
  std::vector<HyphenMark> cache;
  const auto parsed = json::parse(test::read_file(test::data_path("shaping/hyphen.json")));
  ASSERT_TRUE(parsed.has_value());
  const json::Value& g = *parsed->at(0);
  const HyphenMark mark = hyphen_glyph(b.styles, noto, cache);
  EXPECT_EQ(mark.glyph, *g.get("g")->as_u64());
  EXPECT_EQ(mark.style, noto);
  EXPECT_NEAR(mark.advance, float(*g.get("ax")->as_i64()) * 10 / float(b.styles[noto].face->units_per_em) / 2, 1e-4);
  // A face without "-", and an index that names no style.
  EXPECT_EQ(hyphen_glyph(b.styles, thai, cache), (HyphenMark{0, thai, 0}));
  EXPECT_EQ(hyphen_glyph(b.styles, 999, cache), (HyphenMark{0, 999, 0}));
  // Answers come from the cache afterwards.
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(hyphen_glyph(std::span<const StyleRun>(), noto, cache), mark);
}

TEST(Builder, LeadBytesCountedAsOneByOne) {
  const std::vector<std::string> texts = {
      "",
      "a",
      "abcdefg",
      "abcdefgh",
      "abcdefghi",
      "\u00e9t\u00e9 \u00e0 la plage",                      // two-byte characters across eight-byte steps
      "\u4e2d\u6587\u6587\u5b57\u6587\u5b57\u6587\u5b57",  // three-byte characters
      "\U0001F600\U0001F600\U0001F600 x",                   // four-byte characters
      "\x80\x80\x80\x80\x80\x80\x80\x80\x80",             // continuation bytes alone
      "\xFF\xFE\xC0\x7F\x40\xBF\xC2\xA0\xE2\x82",             // ill-formed and cut off
  };
  for (const std::string& t : texts) {
    size_t want = 0;
    for (const char c : t) want += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
    EXPECT_EQ(count_lead_bytes(t), want) << t;
    // Every start within a longer text, so each byte meets every place in
    // an eight-byte step.
    const std::string longer = t + t + t + "tail";
    for (size_t from = 0; from < longer.size(); ++from) {
      size_t expected = 0;
      for (size_t i = from; i < longer.size(); ++i) expected += (static_cast<uint8_t>(longer[i]) & 0xC0) != 0x80;
      EXPECT_EQ(count_lead_bytes(std::string_view(longer).substr(from)), expected) << t << " from " << from;
    }
  }
}

TEST(Builder, UpperFirst) {
  struct Case {
    char32_t in, out;
  };
  const Case cases[] = {{U'a', U'A'}, {U'A', U'A'}, {U'1', U'1'}, {0xDF, U'S'}, {0xFB00, U'F'}, {0x0149, 0x02BC},
                        {0x03C3, 0x03A3}, {0x4E00, 0x4E00}};
  for (const Case& c : cases) EXPECT_EQ(upper_first(c.in), c.out) << std::hex << uint32_t(c.in);
}

}  // namespace
}  // namespace brivel::layout::para
