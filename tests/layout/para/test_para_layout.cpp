#include "layout/para/para_layout.h"

#include <gtest/gtest.h>

namespace brivel::layout::para {
namespace {

// Line breaking and bidi ordering keep sets of cluster kinds as bit masks of
// these codes: they must not move.
TEST(ParaLayoutRecords, ClusterKindCodesAreStable) {
  struct Case {
    ClusterKind kind;
    uint8_t code;
  };
  const Case cases[] = {
      {ClusterKind::Text, 0},      {ClusterKind::Space, 1},     {ClusterKind::Tab, 2},
      {ClusterKind::LineBreak, 3}, {ClusterKind::PageBreak, 4}, {ClusterKind::ColumnBreak, 5},
      {ClusterKind::Object, 6},    {ClusterKind::Invisible, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(uint8_t(c.kind), c.code);
    EXPECT_EQ(kind_bit(c.kind), uint8_t(1u << c.code));
  }
  EXPECT_EQ(uint8_t(LineEnd::Wrapped), 0);
  EXPECT_EQ(uint8_t(LineEnd::ParaEnd), 4);
}

TEST(ParaLayoutRecords, CopiesAreEqualAndIndependent) {
  ParaLayout layout;
  layout.clusters.push_back(Cluster{.start = 0, .end = 1, .width = 2.5f, .kind = ClusterKind::Space});
  layout.text_len = 1;
  ParaLayout copy = layout;
  copy.clusters[0].width = 3;
  EXPECT_EQ(layout.clusters[0].width, 2.5f);
  EXPECT_EQ(copy.text_len, 1u);
}

TEST(ParaLayoutRecords, GridKeysIgnoreThePitchOfAPartThatIsOff) {
  Grid lines;
  lines.on = true;
  lines.line_pitch = 18;
  lines.char_pitch = 10.5f;  // no character grid: not part of the key
  lines.base_size = 10.5f;
  Grid same = lines;
  same.char_pitch = 99;
  EXPECT_EQ(lines.key(), same.key());
  EXPECT_EQ(lines.key().char_pitch, 0u);
  Grid off = lines;
  off.on = false;
  EXPECT_EQ(off.key().line_pitch, 0u);
  EXPECT_NE(off.key(), lines.key());
  Grid chars = lines;
  chars.chars = true;
  EXPECT_EQ(chars.key().char_pitch, std::bit_cast<uint32_t>(10.5f));
  Grid snap = chars;
  snap.snap_to_chars = true;
  EXPECT_LT(chars.key(), snap.key());
}

}  // namespace
}  // namespace brivel::layout::para
