// Resolution through the cache of folded style layers: every combination of
// paragraph style, character style, extra layer and own formatting gives
// what the sheet's own resolution gives, however often and in whatever
// order it is asked; clearing and a different sheet drop what was folded.
#include "doc/style/resolve_cache.h"
#include "doc/props/props_ref.h"
#include "doc/style/style_sheet.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivel::doc {
namespace {

Style style(std::string id, StyleKind kind, std::optional<std::string> based_on = std::nullopt) {
  Style s;
  s.id = std::move(id);
  s.kind = kind;
  s.based_on = std::move(based_on);
  return s;
}

// Chains of paragraph and character styles with sizes, flags, tab stops
// and an indent in character units, so that every layer shows.
StyleSheet layered_sheet() {
  StyleSheet sheet = StyleSheet::empty();
  sheet.default_chr.size = 10;
  sheet.default_para.space_after = 3;
  sheet.default_para.tabs = std::vector<TabStop>{{36, TabAlign::Left, TabLeader::None}};
  Style normal = style("Normal", StyleKind::Paragraph);
  normal.chr.size = 12;
  normal.para.tabs = std::vector<TabStop>{{36.2f, TabAlign::Right, TabLeader::Dot}, {100, TabAlign::Left, TabLeader::None}};
  sheet.styles.push_back(normal);
  Style body = style("Body", StyleKind::Paragraph, "Normal");
  body.chr.italic = true;
  body.para.indent_left_chars = 2;
  body.para.align = Align::Center;
  sheet.styles.push_back(body);
  Style strong = style("Strong", StyleKind::Character);
  strong.chr.bold = true;
  strong.chr.size = 18;
  sheet.styles.push_back(strong);
  Style through = style("Through", StyleKind::Character, "Body");
  through.chr.underline = Underline::Single;
  sheet.styles.push_back(through);
  // A table style: a run naming it takes nothing from it.
  Style table = style("Grid", StyleKind::Table);
  table.chr.size = 30;
  sheet.styles.push_back(table);
  return sheet;
}

TEST(ResolveCache, GivesWhatTheSheetResolvesForEveryCombination) {
  const StyleSheet sheet = layered_sheet();

  CharProps extra_a;
  extra_a.size = 9;
  CharProps extra_b;
  extra_b.strike = true;
  ParaProps para_extra_a;
  para_extra_a.space_before = 7;
  para_extra_a.tabs = std::vector<TabStop>{};
  ParaProps para_extra_b;
  para_extra_b.align = Align::Right;

  std::vector<CharProps> runs(1);
  runs.emplace_back().bold = true;
  runs.emplace_back().style = "Strong";
  {
    CharProps r;
    r.style = "Through";
    r.size = 8;
    runs.push_back(r);
  }
  runs.emplace_back().style = "Grid";
  runs.emplace_back().style = "Missing";

  std::vector<ParaProps> paras(1);
  paras.emplace_back().style = "Body";
  paras.emplace_back().style = "Normal";
  paras.emplace_back().style = "Missing";
  {
    ParaProps p;
    p.style = "Body";
    p.tabs = std::vector<TabStop>{{36.4f, TabAlign::Center, TabLeader::None}};
    p.indent_first_chars = -1;
    paras.push_back(p);
  }
  paras.emplace_back().align = Align::Justify;

  struct CharExtra {
    const CharProps* props;
    uint64_t key;
  };
  const CharExtra char_extras[] = {{nullptr, 0}, {&extra_a, 0}, {&extra_b, 1}};
  struct ParaExtra {
    const ParaProps* props;
    uint64_t key;
  };
  const ParaExtra para_extras[] = {{nullptr, 0}, {&para_extra_a, 0}, {&para_extra_b, 1}};

  // Twice over, in both orders: the first asks fold the layers, the later
  // ones find them, with and without the result of a bare run kept.
  ResolveCache cache;
  for (int round = 0; round < 4; ++round) {
    for (size_t i = 0; i < paras.size(); ++i) {
      const ParaProps& p = paras[round % 2 == 0 ? i : paras.size() - 1 - i];
      for (const ParaExtra& e : para_extras) {
        EXPECT_EQ(cache.para(sheet, p, {e.props, e.key}), sheet.resolve_para_in(p, e.props))
            << "paragraph " << i << " round " << round;
      }
      for (size_t k = 0; k < runs.size(); ++k) {
        const CharProps& run = runs[round % 2 == 0 ? k : runs.size() - 1 - k];
        const std::optional<std::string_view> para_style =
            p.style ? std::optional<std::string_view>(*p.style) : std::nullopt;
        for (const CharExtra& e : char_extras) {
          EXPECT_EQ(cache.chr(sheet, para_style, {e.props, e.key}, run), sheet.resolve_char_in(para_style, e.props, run))
              << "paragraph " << i << " run " << k << " round " << round;
        }
      }
    }
  }
}

TEST(ResolveCache, ClearingAndAnotherSheetDropWhatWasFolded) {
  StyleSheet sheet = layered_sheet();
  ResolveCache cache;
  ParaProps body;
  body.style = "Body";
  const CharProps bare;
  EXPECT_EQ(cache.chr(sheet, "Body", {}, bare).size, 12);
  EXPECT_EQ(cache.para(sheet, body, {}).align, Align::Center);
  EXPECT_GT(cache.size(), 0u);

  // Changed in place: the cache keeps what it folded until cleared.
  sheet.styles[0].chr.size = 14;
  sheet.styles[1].para.align = Align::Right;
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.chr(sheet, "Body", {}, bare).size, 14);
  EXPECT_EQ(cache.para(sheet, body, {}).align, Align::Right);

  // Another sheet is never answered from the first one's layers.
  StyleSheet other = layered_sheet();
  EXPECT_EQ(cache.chr(other, "Body", {}, bare).size, 12);
  EXPECT_EQ(cache.para(other, body, {}).align, Align::Center);
}

TEST(ResolveCache, ExtraLayersAreToldApartByTheirKeys) {
  const StyleSheet sheet = StyleSheet::empty();
  CharProps small;
  small.size = 8;
  CharProps large;
  large.size = 20;
  ResolveCache cache;
  const CharProps bare;
  EXPECT_EQ(cache.chr(sheet, std::nullopt, {}, bare).size, 11);
  EXPECT_EQ(cache.chr(sheet, std::nullopt, {&small, 0}, bare).size, 8);
  EXPECT_EQ(cache.chr(sheet, std::nullopt, {&large, 1}, bare).size, 20);
  EXPECT_EQ(cache.chr(sheet, std::nullopt, {}, bare).size, 11);
  EXPECT_EQ(cache.chr(sheet, std::nullopt, {&small, 0}, bare).size, 8);
}

TEST(ResolveCache, SharedRecordsResolveAsTheirValues) {
  StyleSheet sheet = layered_sheet();
  ParaProps para_extra;
  para_extra.space_before = 7;

  // Records shared by several paragraphs, equal records of their own, and
  // more records under one style than are remembered, asked in turn.
  std::vector<ParaPropsRef> records;
  records.emplace_back();  // the shared empty record
  for (int i = 0; i < 7; ++i) {
    ParaProps p;
    p.style = "Body";
    p.space_after = float(i);
    records.emplace_back(p);
  }
  {
    ParaProps p;
    p.style = "Body";
    p.indent_first_chars = -1;
    records.emplace_back(p);
    records.emplace_back(p);  // equal values, another record
  }
  records.push_back(records[3]);  // the same record again
  {
    ParaProps p;
    p.align = Align::Justify;
    records.emplace_back(p);
  }

  ResolveCache cache;
  const auto check = [&](const char* what) {
    for (int round = 0; round < 3; ++round) {
      for (size_t i = 0; i < records.size(); ++i) {
        const ParaPropsRef& r = records[round == 1 ? records.size() - 1 - i : i];
        EXPECT_EQ(cache.para(sheet, r, {}), sheet.resolve_para_in(*r, nullptr)) << what << " record " << i;
        EXPECT_EQ(cache.para(sheet, r, {&para_extra, 0}), sheet.resolve_para_in(*r, &para_extra))
            << what << " record " << i << " with the extra layer";
        // Asked by value, the same record gives the same.
        EXPECT_EQ(cache.para(sheet, *r, {}), sheet.resolve_para_in(*r, nullptr)) << what << " record " << i;
      }
    }
  };
  check("first sheet");

  // A record remembered under the old sheet is resolved afresh once the
  // cache is cleared after the sheet changed.
  sheet.styles[1].para.align = Align::Right;
  sheet.styles[0].chr.size = 16;  // the unit of the indent in characters
  cache.clear();
  check("changed sheet");

  // The shared empty run record and an equal record of its own resolve
  // alike, as a bare run.
  const CharPropsRef empty;
  const CharProps own_empty;
  CharProps bold;
  bold.bold = true;
  const CharPropsRef bold_record(bold);
  for (const char* style : {"Body", "Normal"}) {
    EXPECT_EQ(cache.chr(sheet, style, {}, *empty), sheet.resolve_char_in(style, nullptr, own_empty)) << style;
    EXPECT_EQ(cache.chr(sheet, style, {}, own_empty), sheet.resolve_char_in(style, nullptr, own_empty)) << style;
    EXPECT_EQ(cache.chr(sheet, style, {}, *bold_record), sheet.resolve_char_in(style, nullptr, bold)) << style;
    EXPECT_EQ(cache.chr(sheet, style, {}, *empty), sheet.resolve_char_in(style, nullptr, own_empty)) << style;
  }
}

// The shared copies handed out for runs: equal to what the sheet resolves,
// made once per combination of layers and context for runs that format
// nothing themselves, and made afresh for every run that does, for another
// context and after clearing.
struct Sharer {
  int made = 0;
  static ResolveCache::SharedChar share(void* self, ResolvedChar format) {
    ++static_cast<Sharer*>(self)->made;
    return std::make_shared<const ResolvedChar>(std::move(format));
  }
};

TEST(ResolveCache, SharedFormatsAreMadeOncePerLayersAndContext) {
  StyleSheet sheet = layered_sheet();
  CharProps extra_a;
  extra_a.size = 9;
  CharProps extra_b;
  extra_b.strike = true;
  const CharPropsRef empty;
  const CharProps own_empty;
  CharProps bold;
  bold.bold = true;
  CharProps strong;
  strong.style = "Strong";

  struct Case {
    const char* what;
    std::optional<std::string_view> para_style;
    const CharProps* run;
    ExtraLayer<CharProps> extra;
    bool bare;
  };
  // Asked in this order, twice: neighbours differ in one thing each, so a
  // layer remembered from the ask before must never answer for another.
  const Case cases[] = {
      {"shared empty record", "Body", &*empty, {}, true},
      {"own empty record", "Body", &own_empty, {}, true},
      {"another paragraph style", "Normal", &*empty, {}, true},
      {"no paragraph style", std::nullopt, &*empty, {}, true},
      {"an extra layer", "Body", &*empty, {&extra_a, 0}, true},
      {"another extra layer", "Body", &*empty, {&extra_b, 1}, true},
      {"own formatting", "Body", &bold, {}, false},
      {"a character style", "Body", &strong, {}, false},
      {"own formatting with a layer", "Body", &bold, {&extra_a, 0}, false},
  };
  ResolveCache cache;
  Sharer first;
  std::vector<ResolveCache::SharedChar> given;
  for (const Case& c : cases) {
    given.push_back(cache.chr_shared(sheet, c.para_style, c.extra, *c.run, &Sharer::share, &first));
    EXPECT_EQ(*given.back(), sheet.resolve_char_in(c.para_style, c.extra.props, *c.run)) << c.what;
  }
  const int made = first.made;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const ResolveCache::SharedChar again = cache.chr_shared(sheet, c.para_style, c.extra, *c.run, &Sharer::share, &first);
    EXPECT_EQ(*again, sheet.resolve_char_in(c.para_style, c.extra.props, *c.run)) << c.what;
    // Both empty records under the same layers share one copy.
    if (c.bare) EXPECT_EQ(again, i == 1 ? given[0] : given[i]) << c.what;
    else EXPECT_NE(again, given[i]) << c.what;
  }
  int own = 0;
  for (const Case& c : cases) own += c.bare ? 0 : 1;
  EXPECT_EQ(first.made, made + own);

  // Another context is given copies of its own making.
  Sharer second;
  const ResolveCache::SharedChar other = cache.chr_shared(sheet, "Body", {}, *empty, &Sharer::share, &second);
  EXPECT_EQ(second.made, 1);
  EXPECT_NE(other, given[0]);
  EXPECT_EQ(*other, *given[0]);

  // A sheet changed and the cache cleared: resolved and shared afresh.
  sheet.styles[0].chr.size = 15;
  cache.clear();
  const ResolveCache::SharedChar changed = cache.chr_shared(sheet, "Normal", {}, *empty, &Sharer::share, &first);
  EXPECT_EQ(changed->size, 15);
  EXPECT_EQ(*changed, sheet.resolve_char_in("Normal", nullptr, own_empty));
}

}  // namespace
}  // namespace brivel::doc
