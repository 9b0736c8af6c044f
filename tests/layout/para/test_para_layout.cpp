#include "layout/para/para_layout.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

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
  layout.clusters.push_back(Cluster{.start = 0, .width = 2.5f, .len = 1, .kind = ClusterKind::Space});
  layout.text_len = 1;
  ParaLayout copy = layout;
  copy.clusters[0].width = 3;
  EXPECT_EQ(layout.clusters[0].width, 2.5f);
  EXPECT_EQ(copy.text_len, 1u);

  // The list label, kept on the heap, is copied with the paragraph.
  EXPECT_FALSE(layout.label);
  layout.label = Label{};
  layout.label->width = 4;
  ParaLayout labelled = layout;
  labelled.label->width = 9;
  EXPECT_EQ(layout.label->width, 4);
  labelled = layout;
  EXPECT_EQ(labelled.label->width, 4);
  ParaLayout moved = std::move(labelled);
  ASSERT_TRUE(moved.label.has_value());
  EXPECT_EQ(moved.label->width, 4);
  moved.label = std::nullopt;
  EXPECT_FALSE(moved.label);
  EXPECT_TRUE(layout.label);

  // The side record likewise; the paragraph format is shared, and changing
  // it changes one copy only.
  EXPECT_TRUE(layout.sides().notes.empty());
  layout.sides_mut().notes.emplace_back(0, 5);
  ParaLayout noted = layout;
  noted.sides_mut().notes[0].second = 6;
  EXPECT_EQ(layout.sides().notes[0].second, 5u);
  EXPECT_EQ(noted.sides().notes[0].second, 6u);
  layout.para.edit().indent_left = 12;
  ParaLayout formatted = layout;
  EXPECT_EQ(formatted.para.shared(), layout.para.shared());
  formatted.para.edit().indent_left = 24;
  EXPECT_EQ(layout.para->indent_left, 12);
}

// Proofing marks are one block holding its own length: every list reads
// back as given through copies, assignment and moves, copies are
// independent, and lists compare by their marks alone.
TEST(ParaLayoutRecords, ProofMarksReadBackAsGivenAndCopyWhole) {
  const std::vector<std::vector<ProofMark>> lists = {
      {},
      {{0, 3, false}},
      {{0, 3, false}, {0, 3, true}},
      {{5, 13, false}, {20, 27, true}, {4294967290u, 4294967295u, false}},
  };
  for (const std::vector<ProofMark>& list : lists) {
    const ProofMarks marks = list;
    EXPECT_EQ(marks.size(), list.size());
    EXPECT_EQ(marks.empty(), list.empty());
    EXPECT_EQ(std::vector<ProofMark>(marks.begin(), marks.end()), list);
    ParaLayout layout;
    layout.issues = marks;
    ParaLayout copy = layout;
    EXPECT_EQ(copy.issues, marks);
    copy.issues = {{1, 2, true}};
    EXPECT_EQ(layout.issues, marks) << list.size();
    ParaLayout moved = std::move(copy);
    ASSERT_EQ(moved.issues.size(), 1u);
    EXPECT_EQ(moved.issues[0], (ProofMark{1, 2, true}));
    moved.issues = layout.issues;
    EXPECT_EQ(std::vector<ProofMark>(moved.issues.begin(), moved.issues.end()), list);
  }
  // Equal only with the same marks in the same order.
  EXPECT_NE((ProofMarks{{0, 3, false}}), (ProofMarks{{0, 3, true}}));
  EXPECT_NE((ProofMarks{{0, 3, false}, {4, 5, false}}), (ProofMarks{{4, 5, false}, {0, 3, false}}));
  EXPECT_NE((ProofMarks{{0, 3, false}}), ProofMarks{});
}

// The text length and the page-fields flag share a word: each keeps its
// value whatever the other is set to.
TEST(ParaLayoutRecords, TextLengthAndPageFieldsKeepTheirValues) {
  for (const uint32_t len : {0u, 1u, 65536u, 2147483647u})
    for (const bool page_fields : {false, true}) {
      ParaLayout layout;
      layout.page_fields = page_fields;
      layout.text_len = len;
      EXPECT_EQ(layout.text_len, len);
      EXPECT_EQ(layout.page_fields, page_fields);
      layout.page_fields = !page_fields;
      EXPECT_EQ(layout.text_len, len);
      layout.text_len = 0;
      EXPECT_EQ(layout.page_fields, !page_fields) << len;
    }
}

// A side record that ends up holding nothing is dropped when the
// paragraph is fitted; one holding anything, even only a drop cap width
// of negative zero, is kept and reads the same.
TEST(ParaLayoutRecords, SidesHoldingNothingAreDroppedAndTheRestKept) {
  struct Case {
    const char* name;
    void (*fill)(ParaSides&);
    bool kept;
  };
  const Case cases[] = {
      {"nothing", [](ParaSides&) {}, false},
      {"a note", [](ParaSides& s) { s.notes.emplace_back(3, 1); }, true},
      {"a hidden range", [](ParaSides& s) { s.hidden.emplace_back(0, 4); }, true},
      {"levels", [](ParaSides& s) { s.levels = {1, 1}; }, true},
      {"a drop cap", [](ParaSides& s) { s.drop.present = true; }, true},
      {"a drop cap width of negative zero", [](ParaSides& s) { s.drop.width = -0.0f; }, true},
      {"an extent", [](ParaSides& s) { s.extents.push_back({.cluster = 2, .object = 1, .ascent = 3}); }, true},
  };
  for (const Case& c : cases) {
    ParaLayout layout;
    c.fill(layout.sides_mut());
    const ParaSides before = layout.sides();
    layout.fit_sides();
    EXPECT_EQ(layout.sides(), before) << c.name;
    EXPECT_EQ(std::signbit(layout.sides().drop.width), std::signbit(before.drop.width)) << c.name;
    // A dropped record reads as no record: a copy made now holds one only
    // where the record was kept.
    ParaLayout copy = layout;
    EXPECT_EQ(copy.sides(), before) << c.name;
    EXPECT_EQ(&layout.sides() == &ParaLayout().sides(), !c.kept) << c.name;
  }
  ParaLayout with_extent;
  with_extent.sides_mut().extents.push_back({.cluster = 2, .object = 1, .ascent = 3});
  EXPECT_EQ(with_extent.extent(2).object, 1u);
  EXPECT_EQ(with_extent.extent(1).object, 0u);
}

std::vector<Glyph> read(const GlyphStore& store, const Cluster& c) {
  const ClusterGlyphs g = store.of(c);
  return std::vector<Glyph>(g.begin(), g.end());
}

// Whatever form a cluster's glyphs are kept in, they read back as given,
// bit for bit; only one glyph at the cluster's origin stays in its record.
// A line keeps only its two ends when its other positions are the sums of
// the widths before them; either way they read back bit for bit.
TEST(ParaLayoutRecords, LinePositionsReadBackBitForBit) {
  std::vector<Cluster> clusters;
  for (int i = 0; i < 100; ++i) clusters.push_back(Cluster{.width = i % 3 == 0 ? 10.0f : i % 3 == 1 ? 5.5f : 0.1f});
  // The sums as line breaking makes them: one addition after another.
  auto sums = [&](float first, size_t from, size_t n, float end) {
    std::vector<float> xs{first};
    for (size_t i = 1; i < n; ++i) xs.push_back(xs.back() + clusters[from + i - 1].width);
    if (n > 0) xs.push_back(end);
    return xs;
  };
  auto off_by_an_ulp = [](std::vector<float> xs, size_t i) {
    xs[i] = std::nextafter(xs[i], 1e9f);
    return xs;
  };
  struct Case {
    const char* name;
    uint32_t cl_start, cl_end;
    std::vector<float> xs;
    bool summed;
  };
  const Case cases[] = {
      {"sums", 0, 6, sums(1, 0, 6, 40), true},
      {"an end of its own (a hyphen, a moved end)", 2, 5, sums(3, 2, 3, -7), true},
      {"a first position of -0", 0, 4, sums(-0.0f, 0, 4, 21), true},
      {"no clusters", 3, 3, {7}, true},
      {"longer than the view holds in itself", 0, 100, sums(2, 0, 100, 600), true},
      {"one position an ulp off", 0, 6, off_by_an_ulp(sums(1, 0, 6, 40), 3), false},
      {"the last sum an ulp off", 0, 6, off_by_an_ulp(sums(1, 0, 6, 40), 5), false},
      {"a long line with one position off", 0, 100, off_by_an_ulp(sums(2, 0, 100, 600), 80), false},
      {"one entry short", 0, 6, {1, 11, 16.5f, 16.6f, 26.6f}, false},
      {"clusters past the paragraph's", 98, 102, {0, 1, 2, 3, 4}, false},
      {"none", 0, 0, {}, false},
  };
  for (const Case& c : cases) {
    Line line;
    line.cl_start = c.cl_start;
    line.cl_end = c.cl_end;
    line.keep_xs(c.xs, clusters);
    EXPECT_EQ(line.summed_xs, c.summed) << c.name;
    EXPECT_EQ(line.sides().xs.empty(), c.summed || c.xs.empty()) << c.name;
    const LineXs read(line, clusters);
    ASSERT_EQ(read.size(), c.xs.size()) << c.name;
    for (size_t i = 0; i < c.xs.size(); ++i)
      EXPECT_EQ(std::bit_cast<uint32_t>(read[i]), std::bit_cast<uint32_t>(c.xs[i])) << c.name << " entry " << i;
    EXPECT_EQ(line.has_xs(), !c.xs.empty()) << c.name;
    if (!c.xs.empty()) {
      EXPECT_EQ(std::bit_cast<uint32_t>(line.front_x()), std::bit_cast<uint32_t>(c.xs.front())) << c.name;
      EXPECT_EQ(std::bit_cast<uint32_t>(line.back_x()), std::bit_cast<uint32_t>(c.xs.back())) << c.name;
    }
    line.fit_sides();
    Line bare;
    bare.cl_start = c.cl_start;
    bare.cl_end = c.cl_end;
    EXPECT_EQ(line == bare, c.xs.empty()) << c.name;
  }
}

// Positions kept anew replace the old ones whichever way either is kept;
// leaders, reordering and the hyphen stay in the side record meanwhile.
TEST(ParaLayoutRecords, LinePositionsKeptAgainReplaceTheOldOnes) {
  const std::vector<Cluster> clusters(3, Cluster{.width = 4});
  Line line;
  line.cl_end = 3;
  line.sides_mut().leaders.emplace_back(1, doc::TabLeader::Dot);
  line.keep_xs(std::vector<float>{0, 5, 9, 12}, clusters);  // not sums: kept whole
  ASSERT_FALSE(line.summed_xs);
  line.keep_xs(std::vector<float>{0, 4, 8, 12}, clusters);
  EXPECT_TRUE(line.summed_xs);
  EXPECT_TRUE(line.sides().xs.empty()) << "the whole list is not kept beside the sums";
  EXPECT_EQ(LineXs(line, clusters).vec(), (std::vector<float>{0, 4, 8, 12}));
  line.set_xs({1, 2, 3, 4});
  EXPECT_FALSE(line.summed_xs);
  EXPECT_EQ(LineXs(line, clusters).vec(), (std::vector<float>{1, 2, 3, 4}));
  line.fit_sides();
  ASSERT_EQ(line.sides().leaders.size(), 1u);
  line.keep_xs(std::vector<float>{0, 4, 8, 12}, clusters);
  line.sides_mut().leaders.clear();
  line.fit_sides();
  Line bare;
  bare.cl_end = 3;
  bare.last_x = 12;
  bare.summed_xs = true;
  EXPECT_TRUE(line == bare) << "a side record holding nothing is dropped";
  Line copy = line;
  copy.sides_mut().hyphen = HyphenMark{1, 0, 2};
  EXPECT_FALSE(copy == line);
  EXPECT_FALSE(line.sides().hyphen) << "copies have side records of their own";
}

TEST(GlyphStore, GlyphsReadBackAsGivenInTheSmallestForm) {
  struct Case {
    const char* name;
    std::vector<Glyph> glyphs;
    GlyphForm form;
  };
  const Case cases[] = {
      {"none", {}, GlyphForm::None},
      {"one at the origin", {{7, 0, 0}}, GlyphForm::One},
      {"a large id at the origin", {{0xFFFFFFFFu, 0, 0}}, GlyphForm::One},
      {"one moved right", {{7, 1.5f, 0}}, GlyphForm::Table},
      {"one raised", {{7, 0, 2}}, GlyphForm::Table},
      {"one at negative zero", {{7, -0.0f, 0}}, GlyphForm::Table},
      {"two", {{7, 0, 0}, {8, 3, -1}}, GlyphForm::Table},
  };
  GlyphStore store;
  std::vector<Cluster> clusters;
  for (const Case& c : cases) {
    Cluster cl;
    store.assign(cl, c.glyphs);
    EXPECT_EQ(cl.glyphs, c.form) << c.name;
    clusters.push_back(cl);
  }
  // Read after all were given, so a later one growing the table leaves the
  // earlier ones intact.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::vector<Glyph> got = read(store, clusters[i]);
    ASSERT_EQ(got.size(), cases[i].glyphs.size()) << cases[i].name;
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].id, cases[i].glyphs[k].id) << cases[i].name;
      EXPECT_EQ(std::bit_cast<uint32_t>(got[k].x), std::bit_cast<uint32_t>(cases[i].glyphs[k].x)) << cases[i].name;
      EXPECT_EQ(std::bit_cast<uint32_t>(got[k].y), std::bit_cast<uint32_t>(cases[i].glyphs[k].y)) << cases[i].name;
    }
    EXPECT_EQ(store.count(clusters[i]), cases[i].glyphs.size()) << cases[i].name;
  }
  // Only the clusters of the table form use it.
  EXPECT_EQ(store.spans().size(), 4u);
  EXPECT_EQ(store.table().size(), 5u);
}

TEST(GlyphStore, EditingMovesARecordGlyphIntoTheTableAndLeavesOthersAlone) {
  GlyphStore store;
  Cluster a, b, none;
  const Glyph ga{3, 0, 0}, gb{4, 0, 0};
  store.assign(a, std::span<const Glyph>(&ga, 1));
  store.assign(b, std::span<const Glyph>(&gb, 1));
  store.assign(none, {});
  for (Glyph& g : store.edit(a)) g.x += 2;
  EXPECT_EQ(a.glyphs, GlyphForm::Table);
  EXPECT_EQ(read(store, a), (std::vector<Glyph>{{3, 2, 0}}));
  EXPECT_EQ(b.glyphs, GlyphForm::One);
  EXPECT_EQ(read(store, b), (std::vector<Glyph>{{4, 0, 0}}));
  // A second edit changes the same glyphs.
  for (Glyph& g : store.edit(a)) g.y -= 1;
  EXPECT_EQ(read(store, a), (std::vector<Glyph>{{3, 2, -1}}));
  EXPECT_EQ(store.table().size(), 1u);
  // A cluster without glyphs has none to edit.
  EXPECT_TRUE(store.edit(none).empty());
  EXPECT_EQ(none.glyphs, GlyphForm::None);
}

TEST(GlyphStore, TruncateTakesBackWhatCameAfterTheMark) {
  GlyphStore store;
  Cluster kept, dropped;
  const std::vector<Glyph> two{{1, 0, 0}, {2, 5, 0}};
  store.assign(kept, two);
  const GlyphStore::Mark mark = store.mark();
  store.assign(dropped, two);
  store.truncate(mark);
  EXPECT_EQ(read(store, kept), two);
  EXPECT_EQ(store.table().size(), 2u);
  EXPECT_EQ(store.spans().size(), 1u);
  // A cluster whose span is gone reads as having none rather than reading
  // past the table.
  EXPECT_TRUE(store.of(dropped).empty());
  // The table form keeps even a glyph at the origin in the table, so that
  // glyphs given one after another follow each other there.
  Cluster label;
  const Glyph origin{9, 0, 0};
  store.assign_table(label, std::span<const Glyph>(&origin, 1));
  EXPECT_EQ(label.glyphs, GlyphForm::Table);
  EXPECT_EQ(store.table().back(), origin);
}

// A store keeps its lists in one record made on first use. Copies get
// lists of their own; stores compare by what they read, whether the record
// exists or is empty; fitting drops an empty record and keeps the rest.
TEST(GlyphStore, CopiesAreIndependentAndEqualityReadsTheLists) {
  GlyphStore empty;
  EXPECT_TRUE(empty.table().empty() && empty.spans().empty() && empty.long_ends().empty());
  EXPECT_EQ(empty.heap_bytes(), 0u);
  Cluster one;
  const Glyph g{5, 0, 0};
  empty.assign(one, std::span<const Glyph>(&g, 1));
  EXPECT_EQ(empty, GlyphStore());  // a record glyph needs no lists

  GlyphStore store;
  Cluster moved, long_one;
  const std::vector<Glyph> two{{1, 0, 0}, {2, 4, 1}};
  store.assign(moved, two);
  store.set_range(long_one, 10, 900);
  GlyphStore copy = store;
  EXPECT_EQ(copy, store);
  for (Glyph& x : copy.edit(moved)) x.id += 10;
  copy.set_range(long_one, 10, 950);
  EXPECT_NE(copy, store);
  EXPECT_EQ(read(store, moved), two);
  EXPECT_EQ(store.end_of(long_one), 900u);
  EXPECT_EQ(copy.end_of(long_one), 950u);
  GlyphStore assigned;
  assigned = store;
  EXPECT_EQ(assigned, store);
  GlyphStore taken = std::move(assigned);
  EXPECT_EQ(taken, store);

  // Taken back to nothing, the record is empty and equals a fresh store;
  // fitting frees it without changing what the store reads.
  GlyphStore emptied;
  Cluster c;
  const GlyphStore::Mark mark = emptied.mark();
  emptied.assign(c, two);
  EXPECT_GT(emptied.heap_bytes(), 0u);
  emptied.truncate(mark);
  EXPECT_EQ(emptied, GlyphStore());
  emptied.fit();
  EXPECT_EQ(emptied.heap_bytes(), 0u);
  EXPECT_EQ(emptied, GlyphStore());
  // A record holding only a long end is kept.
  GlyphStore ends;
  Cluster far;
  ends.set_range(far, 0, 1000);
  ends.fit();
  EXPECT_EQ(ends.end_of(far), 1000u);
  EXPECT_EQ(ends.long_ends().size(), 1u);
  // Fitting a store with glyphs keeps them.
  GlyphStore kept = store;
  kept.fit();
  EXPECT_EQ(kept, store);
  EXPECT_EQ(read(kept, moved), two);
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

// The store gives every cluster back the range it was given: short ones
// from their record, long ones (also out of order, given again, or ending
// before they start) from the store's own list.
TEST(ParaLayoutRecords, ClusterRangesOfEveryLength) {
  struct Case {
    uint64_t start, end;
    bool in_record;
  };
  const Case cases[] = {
      {0, 0, true},          {5, 6, true},       {10, 264, true},  {300, 555, false},
      {1000, 1'000'000, false}, {200, 100, false}, {100, 150, true},  {250, 999, false},
      {4'000'000'000u, 4'000'000'300u, false},
  };
  GlyphStore store;
  std::vector<Cluster> clusters;
  for (const Case& c : cases) {
    Cluster cl;
    store.set_range(cl, c.start, c.end);
    EXPECT_EQ(cl.len != LONG_CLUSTER, c.in_record) << c.start;
    clusters.push_back(cl);
  }
  for (size_t i = 0; i < clusters.size(); ++i) {
    EXPECT_EQ(clusters[i].start, uint32_t(cases[i].start)) << i;
    EXPECT_EQ(store.end_of(clusters[i]), uint32_t(cases[i].end)) << i;
  }
  // Given a new range, a long cluster's start gives its new end.
  store.set_range(clusters[3], 300, 9000);
  EXPECT_EQ(store.end_of(clusters[3]), 9000u);
  EXPECT_EQ(store.end_of(clusters[4]), 1'000'000u);
  // A long cluster the store never saw ends where it starts.
  Cluster stray{.start = 77, .len = LONG_CLUSTER};
  EXPECT_EQ(store.end_of(stray), 77u);
}

}  // namespace
}  // namespace brivel::layout::para
