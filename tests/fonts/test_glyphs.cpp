// Glyph coverage, advances, outlines and coverage ranges.

#include "fonts/cmap.h"
#include "fonts/font_db.h"
#include "fonts/outline.h"
#include "support.h"

#include <gtest/gtest.h>

#include <thread>

namespace brivel::fonts {
namespace {

using test::FontBuilder;
using test::Segment;

// The names are passed in and not taken from the font, so these tests need neither a database nor
// a name table that matches.
std::shared_ptr<FontFace> make(const std::vector<uint8_t>& bytes) {
  return make_face(FontData::shared(bytes), 0, "Test", "Regular", "Test", {});
}

TEST(Coverage, GlyphZeroIsNotCoverage) {
  // U+0041 maps to glyph 0 (delta −0x41); U+0042 to glyph 2.
  const auto face = make(FontBuilder().segments({{0x41, 0x41, -0x41}, {0x42, 0x42, 2 - 0x42}}).build());
  ASSERT_NE(face, nullptr);
  EXPECT_FALSE(face->covers(U'A'));
  EXPECT_EQ(face->glyph_for(U'A'), 0u);
  EXPECT_TRUE(face->covers(U'B'));
  EXPECT_EQ(face->glyph_for(U'B'), 2u);
  // A character without a segment and one mapped to glyph 0 get the same answer: not covered.
  EXPECT_FALSE(face->covers(U'C'));
}

TEST(Coverage, AstralCharactersNeedAFullRepertoireSubtable) {
  const std::map<char32_t, uint16_t> chars{{0x20, 1}, {0x41, 2}, {0x1F600, 2}};
  const auto with12 = make(FontBuilder().map(chars).with_format12().build());
  // The same characters without the format 12 subtable. Format 4 has 16-bit codes, so U+1F600
  // cannot be held there and must not be taken for U+F600 either.
  const auto only4 = make(FontBuilder().map(chars).build());
  EXPECT_TRUE(with12->covers(0x1F600));
  EXPECT_EQ(with12->glyph_for(0x1F600), 2u);
  EXPECT_FALSE(only4->covers(0x1F600));
  EXPECT_TRUE(only4->covers(U'A'));
  EXPECT_FALSE(with12->covers(0x1F601));
}

TEST(Coverage, ConcurrentFirstQueries) {
  // A new face that nobody has queried, so all eight threads may be the first to need its
  // character map. Each adds 1 only if it sees A covered and B not.
  const auto face = make(FontBuilder().build());
  std::vector<std::thread> threads;
  std::atomic<int> covered{0};
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] { covered += face->covers(U'A') && !face->covers(U'B') ? 1 : 0; });
  for (auto& t : threads) t.join();
  EXPECT_EQ(covered.load(), 8);
}

TEST(Advance, FromMetricsElseHalfAnEm) {
  const auto face = make(FontBuilder().build());
  EXPECT_EQ(face->advance(0), 500);
  EXPECT_EQ(face->advance(1), 250);
  EXPECT_EQ(face->advance(2), 600);
  // The built font has glyphs 0 to 2, with the widths checked above.
  EXPECT_EQ(face->advance(3), 500);  // no such glyph: half of 1000
  // Half of this font's own em, 2048 / 2, and not a fixed 500.
  const auto big = make(FontBuilder().units_per_em(2048).build());
  EXPECT_EQ(big->advance(99), 1024);
}

TEST(Chars, OnePairPerCharacterSmallestGlyph) {
  // Two segments both map U+0020: to glyph 3 and to glyph 1.
  const auto face = make(FontBuilder()
                             .glyphs({{}, {}, {}, {}})
                             .segments({{0x20, 0x20, 3 - 0x20}, {0x20, 0x20, 1 - 0x20}, {0x30, 0x31, 2 - 0x30},
                                        {0xD800, 0xD800, static_cast<int16_t>(2 - 0xD800)}})
                             .build());
  // The third segment gives U+0030 glyph 2 and U+0031 glyph 3. The last maps the surrogate 0xD800
  // to glyph 2: its delta wraps to 10242 in 16 bits, and 55296 + 10242 is 2 modulo 65536. It is
  // left out although the glyph exists.
  const auto chars = face->chars();
  EXPECT_EQ(chars, (std::vector<std::pair<char32_t, uint32_t>>{{0x20, 1}, {0x30, 2}, {0x31, 3}}));
}

// A face (3 glyphs) whose only character map is one format 12 or 13
// subtable with the groups {first, last, glyph}, in the order given.
std::vector<uint8_t> with_groups(uint16_t format, std::vector<std::array<uint32_t, 3>> groups) {
  std::vector<uint8_t> sub;
  test::put16(sub, format);
  test::put16(sub, 0);
  // The length covers the 16-byte header and 12 bytes per group, so one group makes 28.
  test::put32(sub, static_cast<uint32_t>(16 + 12 * groups.size()));
  test::put32(sub, 0);
  test::put32(sub, static_cast<uint32_t>(groups.size()));
  for (const auto& g : groups)
    for (uint32_t v : g) test::put32(sub, v);
  std::vector<uint8_t> table;
  // Table version 0 and one subtable, for platform 3 and encoding 10, the full Unicode repertoire.
  // The subtable starts at 12, after these 4 bytes and its 8-byte record.
  for (uint16_t v : {0, 1, 3, 10}) test::put16(table, v);
  test::put32(table, 12);
  table.insert(table.end(), sub.begin(), sub.end());
  return FontBuilder().table("cmap", table).build();
}

TEST(Chars, GroupGlyphsStopAtTheFacesGlyphs) {
  // Twelve bytes that claim the code space from U+002D on, glyph ids running
  // from 1: with 3 glyphs only U+002D and U+002E map. A format 13 group
  // whose one glyph is past the face's glyphs maps nothing.
  struct Case {
    uint16_t format;
    std::vector<std::array<uint32_t, 3>> groups;
    // How often for_each calls back. It is checked apart from the list because the work must be
    // bounded too: the first case claims 5,131,777 characters and may cause only 2 calls.
    size_t visits;
    std::vector<std::pair<char32_t, uint32_t>> chars;
  };
  const std::vector<Case> cases{
      {12, {{0x2D, 0x4E4E2D, 1}}, 2, {{0x2D, 1}, {0x2E, 2}}},
      {12, {{0x2D, 0x1F5FF, 3}, {0x1F600, 0x1F600, 2}}, 1, {{0x1F600, 2}}},
      {13, {{0x41, 0x1F5FF, 3}, {0x1F600, 0x1F601, 2}}, 2, {{0x1F600, 2}, {0x1F601, 2}}},
  };
  for (const Case& c : cases) {
    const auto bytes = with_groups(c.format, c.groups);
    // The font and the map made from it read from bytes, which therefore stays alive for the whole
    // pass.
    const auto font = sfnt::Font::open(bytes, 0);
    ASSERT_TRUE(font.has_value());
    const auto map = CharMap::of(*font);
    ASSERT_TRUE(map.has_value());
    size_t visits = 0;
    map->for_each([&](uint32_t, uint32_t) { ++visits; });
    EXPECT_EQ(visits, c.visits) << c.format;
    const auto face = make(bytes);
    EXPECT_EQ(face->chars(), c.chars) << c.format;
    // Lookups agree with the list.
    EXPECT_EQ(face->glyph_for(0x2F), 0u);
    // In the single-group case U+1F600 lies inside the group, but its glyph id would be far past
    // 2, so the lookup gives 0. The other cases map it in their second group.
    EXPECT_EQ(face->glyph_for(0x1F600), c.format == 12 && c.groups.size() == 1 ? 0u : 2u);
    // U+0041 is inside the first group in all three cases, with glyph 21, 23 or 3, none of which
    // the face has.
    EXPECT_EQ(face->covers(U'A'), false);
  }
}

TEST(Chars, OverlappingGroupsOutOfOrder) {
  // The whole code space at glyph 2, then a run at glyph 1 inside it: each
  // character once, with its smallest glyph, in order, surrogates left out.
  const auto face = make(with_groups(13, {{0x10, 0x10FFFF, 2}, {0x20, 0x30, 1}, {0x10, 0x10FFFF, 2}}));
  const auto chars = face->chars();
  // All 0x110000 code points less the 16 before U+0010 and the 0x800 surrogates: 1,112,048 pairs.
  ASSERT_EQ(chars.size(), 0x110000u - 0x10 - 0x800);
  EXPECT_TRUE(std::is_sorted(chars.begin(), chars.end()));
  EXPECT_EQ(chars.front(), (std::pair<char32_t, uint32_t>{0x10, 2}));
  // Below the surrogates index i holds character 0x10 + i. The run at glyph 1 thus fills indexes
  // 0x10 to 0x20, both ends included, and 0x21 is back at glyph 2.
  EXPECT_EQ(chars[0x10], (std::pair<char32_t, uint32_t>{0x20, 1}));
  EXPECT_EQ(chars[0x20], (std::pair<char32_t, uint32_t>{0x30, 1}));
  EXPECT_EQ(chars[0x21], (std::pair<char32_t, uint32_t>{0x31, 2}));
  // Index 0xD7FF - 0x10 is the last character before the surrogates, so the next one must be
  // U+E000.
  EXPECT_EQ(chars[0xD7FF - 0x10 + 1], (std::pair<char32_t, uint32_t>{0xE000, 2}));
  EXPECT_EQ(chars.back(), (std::pair<char32_t, uint32_t>{0x10FFFF, 2}));

  // A few pairs out of order come out the same way.
  const auto few = make(with_groups(13, {{0x30, 0x31, 2}, {0x20, 0x21, 1}, {0x30, 0x30, 1}}));
  EXPECT_EQ(few->chars(), (std::vector<std::pair<char32_t, uint32_t>>{{0x20, 1}, {0x21, 1}, {0x30, 1}, {0x31, 2}}));
}

TEST(Chars, CompiledInFaceMapsLatin) {
  const auto db = FontDb::with_font_dirs({});
  const auto face = db->loaded_faces()[0];
  const auto chars = face->chars();
  EXPECT_GT(chars.size(), 500u);
  EXPECT_TRUE(std::is_sorted(chars.begin(), chars.end()));
  const auto a = std::find_if(chars.begin(), chars.end(), [](const auto& p) { return p.first == U'a'; });
  ASSERT_NE(a, chars.end());
  // The list and the single lookup must agree on a real font too.
  EXPECT_EQ(a->second, face->glyph_for(U'a'));
}

TEST(Outlines, FlippedAndCached) {
  const auto db = FontDb::with_font_dirs({});
  const auto face = make(FontBuilder().build());
  // Glyph 2 is the box (50, −200) to (450, 700) in font coordinates.
  const auto outline = db->outline(*face, 2);
  ASSERT_FALSE(outline->empty());
  EXPECT_EQ(outline->elements.front().kind, PathEl::Kind::MoveTo);
  // Turning y over also swaps top and bottom: 700 becomes the smaller y, -700, and -200 becomes
  // the larger, 200.
  EXPECT_EQ(outline->bounding_box(), (PathBox{50, -700, 450, 200}));
  EXPECT_EQ(db->outline(*face, 2).get(), outline.get());  // cached

  // The space has no outline: an empty path, cached like any other.
  const auto space = db->outline(*face, 1);
  EXPECT_TRUE(space->empty());
  EXPECT_EQ(db->outline(*face, 1).get(), space.get());
  // A glyph id past the face's glyphs gives an empty path, never a null pointer.
  EXPECT_TRUE(db->outline(*face, 999)->empty());
}

TEST(Outlines, CapitalLetterTopIsNegative) {
  const auto db = FontDb::with_font_dirs({});
  const auto face = db->loaded_faces()[0];
  const auto outline = db->outline(*face, face->glyph_for(U'H'));
  const auto box = outline->bounding_box();
  ASSERT_TRUE(box.has_value());
  EXPECT_LT(box->y0, -600);  // the cap height, turned over
  EXPECT_NEAR(box->y1, 0, 1);  // the baseline
  bool has_curves = false;
  // Either kind of curve will do, since quadratic or cubic depends on the outline format of the
  // font.
  for (const PathEl& el : db->outline(*face, face->glyph_for(U'O'))->elements)
    has_curves = has_curves || el.kind == PathEl::Kind::QuadTo || el.kind == PathEl::Kind::CurveTo;
  EXPECT_TRUE(has_curves);
}

TEST(Outlines, CacheEmptiesAt50000Entries) {
  const auto db = FontDb::with_font_dirs({});
  const auto face = make(FontBuilder().build());
  // Holding this pointer keeps the path alive after the cache drops it, so a new path cannot get
  // the same address and the last comparison is reliable.
  const auto first = db->outline(*face, 0);
  // Adds MAX_OUTLINES - 1 entries to the one for glyph 0. The ids are past the face's glyphs, but
  // their empty paths are cached and counted like others.
  for (uint32_t g = 1; g < fontdb::MAX_OUTLINES; ++g) db->outline(*face, 1000 + g);
  EXPECT_EQ(db->outline(*face, 0).get(), first.get());  // 50,000 entries: still there
  db->outline(*face, 999999);                             // this insertion empties the cache first
  EXPECT_NE(db->outline(*face, 0).get(), first.get());
}

TEST(Outlines, BoundingBoxOfCurves) {
  // The curve's middle is at y = 50, turned to -50. The cubic's middle is at 0.75 * -100 = -75,
  // turned to 75. A box around the control points would give -100 and 100 instead.
  FlipPen pen;
  pen.move_to(0, 0);
  pen.quad_to(50, 100, 100, 0);  // peaks at y = 50
  pen.curve_to(100, -100, 0, -100, 0, 0);
  pen.close();
  const auto box = pen.path().bounding_box();
  ASSERT_TRUE(box.has_value());
  EXPECT_DOUBLE_EQ(box->y0, -50);
  EXPECT_DOUBLE_EQ(box->y1, 75);
  EXPECT_DOUBLE_EQ(box->x0, 0);
  EXPECT_DOUBLE_EQ(box->x1, 100);
  EXPECT_FALSE(Outline{}.bounding_box().has_value());
}

TEST(Glyphs, FaceWhoseDataDoesNotOpen) {
  const auto db = FontDb::with_font_dirs({});
  FontFace broken(*make(FontBuilder().build()));
  // The copy is made from a working face and then given 32 zero bytes, with an id of its own so
  // that it is not mistaken for the original.
  broken.data = FontData::shared(std::vector<uint8_t>(32, 0));
  broken.id = 0xFFFFFFF0u;
  EXPECT_FALSE(broken.covers(U'A'));
  EXPECT_EQ(broken.glyph_for(U'A'), 0u);
  // Glyph 2 is 600 wide in the original, so 500 shows the fallback: half of 1000 units when the
  // font cannot say.
  EXPECT_EQ(broken.advance(2), 500);
  EXPECT_TRUE(broken.chars().empty());
  EXPECT_TRUE(db->outline(broken, 2)->empty());
  EXPECT_FALSE(broken.has_layout_tables());
  EXPECT_FALSE(broken.is_east_asian());
}

TEST(LastResort, AFaceOfItsOwn) {
  const auto db = FontDb::with_font_dirs({});
  const auto last = last_resort_face();
  EXPECT_EQ(last->family, "Source Sans 3");
  EXPECT_EQ(last->style, "Regular");
  EXPECT_EQ(last->legacy_family, "Source Sans 3");
  // Repeated calls return the same object. It needs no database, and its id must differ from that
  // of a loaded face.
  EXPECT_EQ(last.get(), last_resort_face().get());
  EXPECT_NE(last->id, db->loaded_faces()[0]->id);
  EXPECT_TRUE(last->covers(U'A'));
}

TEST(CoverageRanges, CompactAndHold) {
  using R = std::vector<coverage_ranges::Range>;
  struct Case {
    R in, out;
  };
  // In the first case 5-12 and 10-20 overlap, and 21 directly follows 20, so all three join to
  // 5-30. 7-9 and 11-12 stay apart because 10 is missing. With an end of UINT32_MAX, end + 1 would
  // wrap to 0, so adjacency needs care there.
  const Case cases[] = {
      {{{10, 20}, {21, 30}, {40, 50}, {5, 12}}, {{5, 30}, {40, 50}}},
      {{}, {}},
      {{{3, 3}}, {{3, 3}}},
      {{{1, 5}, {2, 3}}, {{1, 5}}},
      {{{7, 9}, {11, 12}}, {{7, 9}, {11, 12}}},
      // A range ending at the largest u32 absorbs all that follow it.
      {{{0, UINT32_MAX}, {5, 6}, {UINT32_MAX, UINT32_MAX}}, {{0, UINT32_MAX}}},
      {{{100, UINT32_MAX}, {UINT32_MAX, UINT32_MAX}}, {{100, UINT32_MAX}}},
  };
  for (const Case& c : cases) {
    // compact works in place, so the input is copied first.
    R r = c.in;
    coverage_ranges::compact(r);
    EXPECT_EQ(r, c.out);
  }
  const R list{{5, 30}, {40, 50}};
  // Both ends of a range belong to it. The values tried next lie just outside each end.
  for (uint32_t c : {5u, 30u, 40u, 50u}) EXPECT_TRUE(ranges_hold(list, c)) << c;
  for (uint32_t c : {0u, 4u, 31u, 39u, 51u}) EXPECT_FALSE(ranges_hold(list, c)) << c;
  EXPECT_FALSE(ranges_hold({}, 1));
}

}  // namespace
}  // namespace brivel::fonts
