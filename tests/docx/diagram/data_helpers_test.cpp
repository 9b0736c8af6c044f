// Small helpers of diagram data: accent lists, hierarchy steps and items
// from data-model points.

#include "docx/diagram/support.h"

namespace brivel::docx::test {
namespace {

namespace dg = read::diagram;

// Checks helpers that turn diagram data into plain values: a colour choice into accent names,
// items into a depth, positions and widths into centres, and data-model points into items. The
// tests share no state and call the helpers directly; only the last one parses its input from text
// first.
TEST(DiagramData, SchemeAccents) {
  EXPECT_EQ(dg::scheme_accents(doc::SmartArtColors::Colorful),
            (std::vector<std::string>{"accent1", "accent2", "accent3", "accent4", "accent5", "accent6"}));
  EXPECT_EQ(dg::scheme_accents(doc::SmartArtColors::Accent1), (std::vector<std::string>{"accent1"}));
  EXPECT_EQ(dg::scheme_accents(doc::SmartArtColors::Accent6), (std::vector<std::string>{"accent6"}));
}

TEST(DiagramData, HierarchySteps) {
  EXPECT_EQ(dg::hierarchy_depth({}), 0);
  const std::vector<doc::SmartArtItem> items = {{"a", 0}, {"b", 2}, {"c", 1}};
  // The depth is the highest level present, not the last one or a count: levels 0, 2, 1 give 2.
  EXPECT_EQ(dg::hierarchy_depth(items), 2);
  // Only the width is scaled by 5: node 1 gives 10 + 4 × 5 / 2 = 20, node 0 gives 0 + 2 × 5 / 2 =
  // 5.
  const std::vector<double> x = {0, 10}, w = {2, 4};
  const std::vector<size_t> nodes = {1, 0, 2, 5};
  // Beyond the lists: x 0, width 1.
  EXPECT_EQ(dg::node_centres(x, w, 5, nodes), (std::vector<float>{20, 5, 2.5f, 2.5f}));
}

TEST(DiagramData, PointsToItems) {
  auto pt = [](std::string_view inner) {
    auto el = xml::parse("<dgm:pt xmlns:dgm=\"" + std::string(uri::NS_DGM) + "\" xmlns:a=\"" + std::string(uri::NS_A) +
                         "\">" + std::string(inner) + "</dgm:pt>");
    EXPECT_TRUE(el);
    return el ? std::move(*el) : El{};
  };
  // Only the first paragraph counts, and its runs are joined without a gap, so "x" is left out.
  const El a = pt("<dgm:t><a:bodyPr/><a:p><a:r><a:t>Al</a:t></a:r><a:r/><a:r><a:t>pha</a:t></a:r></a:p><a:p><a:r><a:t>x</a:t></a:r></a:p></dgm:t>");
  const El empty = pt("<dgm:t><a:p/></dgm:t>");
  const El no_t = pt("<dgm:prSet/>");
  const El no_p = pt("<dgm:t><a:bodyPr/></dgm:t>");
  using P = std::pair<const El*, std::optional<uint8_t>>;
  const std::vector<P> good = {{&a, 0}, {&empty, 1}};
  EXPECT_EQ(dg::items_of_points(good), (std::vector<doc::SmartArtItem>{{"Alpha", 0}, {"", 1}}));
  // One unusable point voids the whole list, even after a good one: no dgm:t, no paragraph, or no
  // level.
  for (const auto& bad : {std::vector<P>{{&a, 0}, {&no_t, 1}}, std::vector<P>{{&no_p, 0}},
                          std::vector<P>{{&a, std::nullopt}}})
    EXPECT_EQ(dg::items_of_points(bad), std::nullopt);
}

}  // namespace
}  // namespace brivel::docx::test
