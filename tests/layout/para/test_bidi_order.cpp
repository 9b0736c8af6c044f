#include "layout/para/bidi.h"
#include "layout/para/line_break.h"
#include "layout/para/para_layout.h"
#include "layout/para/queries.h"

#include "../../unicode/bidi_character_file.h"
#include "para_fixture.h"
#include "unicode/bidi.h"
#include "unicode/properties.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace brivel::layout::para {
namespace {

using namespace testing;

TEST(VisualOrder, ReversesRunsFromTheHighestLevelDown) {
  struct Case {
    std::vector<uint8_t> levels;
    std::vector<uint64_t> want;
  };
  const Case cases[] = {
      {{}, {}},
      {{0, 0, 0}, {0, 1, 2}},
      {{2, 2}, {0, 1}},  // no odd level: nothing moves
      {{1, 1, 1}, {2, 1, 0}},
      {{0, 1, 1, 2, 2, 1, 0}, {0, 5, 3, 4, 2, 1, 6}},
      {{1, 1, 0, 1, 1}, {1, 0, 2, 4, 3}},
      {{1, 2, 3, 1}, {3, 1, 2, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(visual_order(c.levels), c.want);
}

TEST(BidiLevels, LeftToRightLatinNeedsNone) {
  EXPECT_TRUE(bidi_levels("plain text", ParaDirection::LeftToRight).empty());
  EXPECT_EQ(bidi_levels("ab", ParaDirection::RightToLeft), (std::vector<uint8_t>{2, 2}));
  EXPECT_EQ(bidi_levels("a\xD7\x90", ParaDirection::LeftToRight), (std::vector<uint8_t>{0, 1, 1}));
  // Every ASCII character, accented Latin and ideographs: no right-to-left
  // character, no levels; one Arabic letter after them gives levels.
  std::string ascii;
  for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
  EXPECT_TRUE(bidi_levels(ascii, ParaDirection::LeftToRight).empty());
  EXPECT_TRUE(bidi_levels("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", ParaDirection::LeftToRight).empty());
  EXPECT_EQ(bidi_levels("ab \xD8\xB9", ParaDirection::LeftToRight), (std::vector<uint8_t>{0, 0, 0, 1, 1}));
}

// Lays `text` out on one line of the given width, in a paragraph of the
// given direction, with one level per character.
ParaLayout one_line(std::string_view text, std::vector<uint8_t> levels, bool rtl, float width = 100) {
  ParaLayout layout = make_layout(text, std::move(levels));
  layout.para.edit().bidi = rtl;
  Env env(width);
  break_lines(layout, env.env, 0, nullptr);
  return layout;
}

std::vector<float> vis_x(const Line& line) {
  std::vector<float> out;
  for (const VisCl& v : line.sides().vis) out.push_back(v.x);
  return out;
}

TEST(ReorderLine, PlacesClustersVisually) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<uint8_t> levels;
    bool rtl;
    std::vector<float> want_x;  // per cluster in logical order; empty: no reordering
    float want_end;
  };
  const Case cases[] = {
      {"Latin in a left-to-right paragraph", "ab", {}, false, {}, 20},
      {"Latin in a right-to-left paragraph sits at the right edge", "ab", {2, 2}, true, {80, 90}, 100},
      {"trailing space of right-to-left text stays on the right", "RR ", {1, 1, 1}, false, {10, 0, 20}, 25},
      {"a tab between right-to-left words takes the paragraph level", "RR\tRR", {1, 1, 1, 1, 1}, false,
       {10, 0, 20, 46, 36}, 36},
      {"mixed levels", "aRRb", {0, 1, 1, 0}, false, {0, 20, 10, 30}, 40},
  };
  for (const Case& c : cases) {
    const ParaLayout layout = one_line(c.text, c.levels, c.rtl);
    ASSERT_EQ(layout.lines.size(), 1u) << c.name;
    const Line& line = layout.lines[0];
    EXPECT_EQ(vis_x(line), c.want_x) << c.name;
    if (!c.want_x.empty()) {
      const LineXs all = layout.xs(line);
      std::vector<float> xs(all.begin(), all.end() - 1);
      EXPECT_EQ(xs, c.want_x) << c.name << ": xs are the visual left edges";
    }
    EXPECT_FLOAT_EQ(line.back_x(), c.want_end) << c.name;
  }
}

TEST(ReorderLine, HyphenatedRightToLeftLineEndsLeftOfItsLastCluster) {
  ParaLayout layout = make_layout("RR", {1, 1});
  Line line;
  line.cl_start = 0;
  line.cl_end = 2;
  std::vector<float> xs = {0, 10, 24};  // the last cluster's 10 and a hyphen of 4
  line.sides_mut().hyphen = HyphenMark{7, 0, 4.0f};
  reorder_line(line, xs, layout, 0, 100);
  line.set_xs(xs);
  ASSERT_EQ(line.sides().vis.size(), 2u);
  EXPECT_FLOAT_EQ(line.sides().vis[1].x, 0);   // the second letter is drawn leftmost
  EXPECT_FLOAT_EQ(line.sides().vis[1].w, 10);  // without the hyphen
  EXPECT_FLOAT_EQ(line.back_x(), -4);
  EXPECT_FLOAT_EQ(end_x(line), -4);
}

// The resolved visual order of every line of the Unicode bidi character
// test file: levels from the unicode component, white space at the end and
// before separators at the paragraph level, then `visual_order`.
TEST(VisualOrder, EveryLineOfTheUnicodeTestFile) {
  const std::string path =
      (std::filesystem::path(BRIVEL_TEST_DATA).parent_path().parent_path() / "unicode/data/BidiCharacterTest.txt")
          .string();
  const auto cases = test_files::read_bidi_character_file(path);
  ASSERT_TRUE(cases) << path << " is missing";
  using unicode::BidiClass;
  size_t failures = 0;
  for (const auto& c : *cases) {
    // Known differences of ICU's resolution (see the unicode tests).
    if ((c.line >= 59 && c.line <= 88) || c.line == 102 || c.line == 108 || c.line == 113 || c.line == 120) continue;
    // The algorithm itself: `bidi_levels` leaves out left-to-right
    // paragraphs without right-to-left letters, which this file has on
    // purpose (embeddings, Arabic digits).
    const std::vector<uint8_t> bytes = unicode::bidi_levels_of_bytes(c.text, c.para_level);
    const size_t n = c.offsets.size();
    std::vector<uint8_t> levels(n);
    std::vector<BidiClass> classes(n);
    for (size_t i = 0; i < n; ++i) {
      levels[i] = bytes.empty() ? 0 : bytes[c.offsets[i]];
      classes[i] = unicode::bidi_class(unicode::decode_utf8(c.text, c.offsets[i]).cp);
    }
    // Rule L1 on characters: separators, and white space and isolates before
    // them and at the end, take the paragraph level.
    auto resets = [](BidiClass k) {
      return k == BidiClass::WS || k == BidiClass::FSI || k == BidiClass::LRI || k == BidiClass::RLI ||
             k == BidiClass::PDI || k == BidiClass::BN || k == BidiClass::LRE || k == BidiClass::RLE ||
             k == BidiClass::LRO || k == BidiClass::RLO || k == BidiClass::PDF;
    };
    bool trailing = true;
    for (size_t i = n; i-- > 0;) {
      if (classes[i] == BidiClass::S || classes[i] == BidiClass::B) {
        levels[i] = c.para_level;
        trailing = true;
      } else if (resets(classes[i])) {
        if (trailing) levels[i] = c.para_level;
      } else {
        trailing = false;
      }
    }
    std::vector<uint8_t> kept;
    std::vector<size_t> index;
    for (size_t i = 0; i < n; ++i)
      if (c.levels[i] >= 0) {
        kept.push_back(levels[i]);
        index.push_back(i);
      }
    std::vector<size_t> order;
    for (uint64_t k : visual_order(kept)) order.push_back(index[k]);
    if (order != c.order && ++failures <= 20) ADD_FAILURE() << "line " << c.line;
  }
  EXPECT_EQ(failures, 0u);
}

}  // namespace
}  // namespace brivel::layout::para
