// SmartArt: id parsing, samples, the bounds of `sanitize` (one past each
// limit), the outline tree for any levels, and the JSON form.
#include "doc/graphics/smart_art.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "json/codec.h"
#include "json_sources.h"

namespace brivel::doc {
namespace {

using source_cases::expect_outcomes;
using source_cases::SourceCase;

// Levels are narrowed to eight bits, so pass 0 to 255; 256 would wrap to 0.
SmartArtSpec with_levels(std::vector<int> levels) {
  SmartArtSpec s;
  for (int l : levels) s.items.push_back(SmartArtItem{"t", static_cast<uint8_t>(l)});
  return s;
}

// Widened to int so the results compare with plain lists and print as numbers, where uint8_t would
// print as characters.
std::vector<int> levels_of(const SmartArtSpec& s) {
  std::vector<int> out;
  for (const SmartArtItem& i : s.items) out.push_back(i.level);
  return out;
}

constexpr std::optional<size_t> ROOT = std::nullopt;

// These parsers ignore case, and the layout parser also takes the short name list. The JSON reader
// accepts neither, so the two must not be swapped. A space inside a name still fails.
TEST(SmartArtIds, LenientParsersForCommands) {
  EXPECT_EQ(smart_art_layout_from_id("LIST"), SmartArtLayout::BasicList);
  EXPECT_EQ(smart_art_layout_from_id("list"), SmartArtLayout::BasicList);
  EXPECT_EQ(smart_art_layout_from_id("BASICLIST"), SmartArtLayout::BasicList);
  EXPECT_FALSE(smart_art_layout_from_id("basic list"));
  EXPECT_EQ(smart_art_colors_from_id("  Colorful "), SmartArtColors::Colorful);
  EXPECT_FALSE(smart_art_colors_from_id("accent7"));
  // The position in the id table is cast straight to the enum, so the table and the enumerators
  // must keep the same order.
  for (size_t k = 0; k < SMART_ART_LAYOUT_IDS.size(); ++k)
    EXPECT_EQ(smart_art_layout_from_id(SMART_ART_LAYOUT_IDS[k]), static_cast<SmartArtLayout>(k));
}

TEST(SmartArtSample, Layouts) {
  SmartArtSpec venn = SmartArtSpec::sample(SmartArtLayout::Venn);
  EXPECT_EQ(venn.items, (std::vector<SmartArtItem>{{"People", 0}, {"Process", 0}, {"Tools", 0}}));
  EXPECT_EQ(venn.colors, SmartArtColors::Accent1);
  EXPECT_EQ(levels_of(SmartArtSpec::sample(SmartArtLayout::Hierarchy)), (std::vector<int>{0, 1, 2, 1, 2, 2}));
  EXPECT_EQ(SmartArtSpec::sample(SmartArtLayout::BasicList).items.size(), 5u);
  EXPECT_EQ(SmartArtSpec::sample(SmartArtLayout::Matrix).items[2].text, "Chances");
  for (size_t k = 0; k < SMART_ART_LAYOUT_IDS.size(); ++k) {
    SmartArtSpec s = SmartArtSpec::sample(static_cast<SmartArtLayout>(k));
    // A sample has to pass through cleaning unchanged, so a new sample must keep to the level,
    // count and text limits.
    EXPECT_EQ(SmartArtSpec::sanitized(s), s) << SMART_ART_LAYOUT_IDS[k];
  }
}

TEST(SmartArtSanitize, LevelsItemsAndTexts) {
  struct Case {
    std::vector<int> in;
    std::vector<int> out;
  } cases[] = {
      {{3, 5, 1, 9, 9, 9, 9, 9, 9, 9, 9}, {0, 1, 1, 2, 3, 4, 5, 6, 7, 7, 7}},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7, 7}},
      {{255, 255}, {0, 1}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(levels_of(SmartArtSpec::sanitized(with_levels(c.in))), c.out);

  EXPECT_EQ(SmartArtSpec::sanitized(with_levels(std::vector<int>(100, 0))).items.size(), 100u);
  // A hundred items are kept and the surplus is dropped, one over as well as fifty over.
  EXPECT_EQ(SmartArtSpec::sanitized(with_levels(std::vector<int>(101, 0))).items.size(), 100u);
  EXPECT_EQ(SmartArtSpec::sanitized(with_levels(std::vector<int>(150, 0))).items.size(), 100u);

  SmartArtSpec texts = with_levels({0, 0});
  texts.items[0].text = "   ";
  texts.items[1].text.assign(300, 'z');
  // The text is 300 letters and a control character; cleaning leaves 255 letters. An item whose
  // text is blank stays in the list with an empty text, so cleaning does not shift the items after
  // it.
  texts.items[1].text.push_back('\x01');
  texts.layout = SmartArtLayout::Pyramid;
  texts.colors = SmartArtColors::Accent6;
  texts.sanitize();
  EXPECT_EQ(texts.items[0].text, "");
  EXPECT_EQ(texts.items[1].text, std::string(255, 'z'));
  EXPECT_EQ(texts.layout, SmartArtLayout::Pyramid);
  EXPECT_EQ(texts.colors, SmartArtColors::Accent6);
  // The tab inside becomes a space, and the blanks at both ends go.
  EXPECT_EQ(smart_art::clean_text(" a\tb "), "a b");
}

// The parents follow from a chain of open items: cut it to at most as many entries as the item's
// level, take the last as parent, then append the item. For levels 0, 3, 3 the chain is too short
// to be cut, so the third item hangs under the second although their levels are equal.
TEST(SmartArtTree, ParentsForAnyLevels) {
  struct Case {
    std::vector<int> levels;
    std::vector<std::optional<size_t>> parents;
  } cases[] = {
      {{0, 1, 2, 1, 2, 2}, {ROOT, 0, 1, 0, 3, 3}},
      {{0, 1, 1, 1, 1}, {ROOT, 0, 0, 0, 0}},
      {{0, 0, 0}, {ROOT, ROOT, ROOT}},
      {{0, 2, 1}, {ROOT, 0, 0}},
      {{0, 3, 3}, {ROOT, 0, 1}},
      {{1, 1}, {ROOT, 0}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(with_levels(c.levels).parents(), c.parents);

  // Unsanitized deep levels: one pass, the chain no longer than the levels.
  SmartArtSpec deep = with_levels(std::vector<int>(10'000, 255));
  auto parents = deep.parents();
  ASSERT_EQ(parents.size(), 10'000u);
  EXPECT_EQ(parents[0], ROOT);
  EXPECT_EQ(parents[1], 0u);
  // Once 255 items are open, each further one hangs under the 255th.
  EXPECT_EQ(parents[254], 253u);
  // Item 255 finds 255 open items, 0 to 254, and hangs under the last. Later items cut the chain
  // back to that length first, so their parent is 254 too.
  EXPECT_EQ(parents[255], 254u);
  EXPECT_EQ(parents[9'999], 254u);
}

TEST(SmartArtTree, Descendants) {
  const SmartArtSpec h = SmartArtSpec::sample(SmartArtLayout::Hierarchy);
  using Range = std::pair<size_t, size_t>;
  // The pair is a half-open range of indices, so item 3 has 4 and 5 below it. The last item, a
  // leaf, gets the empty range 6, 6, while an index past the end gets 0, 0.
  EXPECT_EQ(h.descendants(0), Range(1, 6));
  EXPECT_EQ(h.descendants(1), Range(2, 3));
  EXPECT_EQ(h.descendants(3), Range(4, 6));
  EXPECT_EQ(h.descendants(5), Range(6, 6));
  EXPECT_EQ(h.descendants(6), Range(0, 0));
  // The largest index is tested because adding one to it wraps to 0, so the bounds check has to
  // come before that sum.
  EXPECT_EQ(h.descendants(SIZE_MAX), Range(0, 0));
}

TEST(SmartArtJson, FormsAndFaults) {
  // Reading checks form and not limits: level 9 and the blanks around b survive, and sanitize has
  // to be called to bring them within bounds. A level must still fit eight bits, so 256, -1 and
  // 1.5 are faults. The layout and an item's text are required, while colors falls back to accent1
  // and level to 0.
  const SourceCase cases[] = {
      {R"({"layout": "venn"})", R"({"layout":"venn","items":[],"colors":"accent1"})"},
      {R"({"layout": "radial", "items": [{"text": "a"}, {"text": " b ", "level": 9}], "colors": "colorful"})",
       R"({"layout":"radial","items":[{"text":"a","level":0},{"text":" b ","level":9}],"colors":"colorful"})"},
      {R"(["cycle", [["x", 2]]])", R"({"layout":"cycle","items":[{"text":"x","level":2}],"colors":"accent1"})"},
      {R"({"items": []})", "missing field `layout`"},
      {R"({"layout": "list"})",
       "unknown variant `list`, expected one of `basicList`, `process`, `cycle`, `hierarchy`, `pyramid`, "
       "`radial`, `matrix`, `venn`"},
      {R"({"layout": "venn", "colors": "accent7"})",
       "unknown variant `accent7`, expected one of `accent1`, `accent2`, `accent3`, `accent4`, `accent5`, "
       "`accent6`, `colorful`"},
      {R"({"layout": "venn", "items": [{"text": "a", "level": 256}]})",
       "invalid value: integer `256`, expected u8"},
      {R"({"layout": "venn", "items": [{"text": "a", "level": -1}]})", "invalid value: integer `-1`, expected u8"},
      {R"({"layout": "venn", "items": [{"text": "a", "level": 1.5}]})",
       "invalid type: floating point `1.5`, expected u8"},
      {R"({"layout": "venn", "items": [{"level": 1}]})", "missing field `text`"},
      {R"({"layout": "venn", "layout": "venn"})", "duplicate field `layout`", nullptr,
       R"({"layout":"venn","items":[],"colors":"accent1"})"},
  };
  expect_outcomes<SmartArtSpec>(cases);
}

}  // namespace
}  // namespace brivel::doc
