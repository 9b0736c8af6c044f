// Floating drawings: anchors joined with their shapes into placed pictures,
// shapes and groups (box, rotation, wrapping, reference areas, distances),
// the shape kinds with their fill and stroke, groups flattened within their
// limits, and the text-box stories by shape id.
#include "docbin/drawing.h"
#include "docbin/media.h"

#include "art_builder.h"

#include <gtest/gtest.h>

namespace brivel::docbin::drawing {
namespace {

using namespace test;

// An anchor table: (CP, spid, left, top, right, bottom, flags) entries.
struct Fspa {
  // Anchor CP, stored in the table's leading CP array and not in the entry itself; `place` adds
  // its `base` to it, so 3 with base 10 comes out as 13.
  uint32_t cp;
  int32_t spid;
  // Box edges in twips, a twentieth of a point: left 1440 and right 4320 give x = 72 and a width
  // of 144 points.
  int32_t left, top, right, bottom;
  // Bit field: `bx` from bit 1, `by` from bit 3, `wr` from bit 5, and fBelowText at 0x4000.
  uint16_t flags;
};
// Writes all CPs first, then one 26-byte entry per anchor (five 32-bit values, the flags and a
// zero 32-bit field), so a single anchor takes 8 + 26 = 34 bytes. CPs go out in the order given,
// unsorted if the caller's are.
Bytes spa_table(const std::vector<Fspa>& anchors) {
  Bytes b;
  for (const Fspa& a : anchors) add32(b, a.cp);
  // The table needs one CP more than it has entries. 1000 lies beyond every anchor CP used in
  // these tests.
  add32(b, 1000);
  for (const Fspa& a : anchors) {
    for (int32_t v : {a.spid, a.left, a.top, a.right, a.bottom}) add32(b, static_cast<uint32_t>(v));
    add16(b, a.flags);
    add32(b, 0);
  }
  return b;
}

// Parses a whole shape container as `sp` builds it: `children` steps over the record header, and
// the first record's body is what `shape` reads. `at(0)` throws if no record was found.
officeart::Node node_of(const Bytes& sp_record) {
  officeart::Budget budget;
  officeart::Node n;
  n.shape = officeart::shape(officeart::children(sp_record, budget).at(0).body, budget);
  return n;
}

// Member order matters here: each member is initialised from those above it, from the picture
// entry down to the context. `bse` views the bytes of `png_body` and `context` points at `boxes`,
// so a copied Fixture would still refer to the one it was copied from.
struct Fixture {
  Bytes png_entry = fbse(png_blip(png_bytes()));
  // Drops the 8-byte record header (instance, type, length), leaving just the FBSE body.
  Bytes png_body{png_entry.begin() + 8, png_entry.end()};
  std::vector<std::span<const uint8_t>> bse{png_body};
  // Shape id 5 owns story 77; the shape-kind cases use id 5 for a hit and id 6 for a miss.
  std::map<uint32_t, uint32_t> boxes{{5, 77}};
  Context context{bse, {}, &boxes};
  media::Pictures pictures;

  std::vector<Anchored> place(const std::map<uint32_t, officeart::Node>& shapes, const std::vector<Fspa>& anchors,
                              uint32_t base = 0) {
    const Bytes table = spa_table(anchors);
    return drawing::anchors(table, 0, static_cast<uint32_t>(table.size()), base, shapes, context, pictures);
  }
};

// Tries Image, then Shape; anything else must be a Group, or `std::get` throws.
const doc::Float& float_of(const doc::InlineObject& o) {
  if (const auto* image = std::get_if<doc::obj::Image>(&o.value)) return image->float_;
  if (const auto* shape = std::get_if<doc::obj::Shape>(&o.value)) return shape->float_;
  return std::get<doc::obj::Group>(o.value).float_;
}

TEST(DocbinDrawing, AnchorsPlacePictures) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint16_t, uint32_t>> props;
    uint16_t flags;
    float x, y, w, h, rot;
    doc::Wrap wrap;
    doc::Anchor h_rel, v_rel;
    float dist;
  };
  // The unrotated box is 1440..4320 by 720..2160 twips, so 144 x 72 points at (72, 36), with its
  // centre at (144, 72). A quarter turn keeps the centre and swaps the sides: 72 x 144 at (144 -
  // 36, 72 - 72) = (108, 0). Rotation is 16.16 fixed point, hence the shift by 16. Distances are
  // in EMU, 12700 to the point: 228600 gives 18, and setting the right side alone is enough to
  // raise `dist` from 9.
  const Case cases[] = {
      {"the FSPA box", {{0x0104, 1}}, 0, 72, 36, 144, 72, 0, doc::Wrap::Square, doc::Anchor::Margin, doc::Anchor::Margin, 9},
      {"rotation 90 turns the box", {{0x0104, 1}, {0x0004, 90u << 16}}, 0, 108, 0, 72, 144, 90, doc::Wrap::Square,
       doc::Anchor::Margin, doc::Anchor::Margin, 9},
      {"rotation -90 is 270", {{0x0104, 1}, {0x0004, static_cast<uint32_t>(-90 * 65536)}}, 0, 108, 0, 72, 144, 270,
       doc::Wrap::Square, doc::Anchor::Margin, doc::Anchor::Margin, 9},
      {"wr 3 with fBelowText", {{0x0104, 1}}, 3 << 5 | 0x4000, 72, 36, 144, 72, 0, doc::Wrap::BehindText,
       doc::Anchor::Margin, doc::Anchor::Margin, 9},
      {"wr 3 without it", {{0x0104, 1}}, 3 << 5, 72, 36, 144, 72, 0, doc::Wrap::InFrontOfText, doc::Anchor::Margin,
       doc::Anchor::Margin, 9},
      {"wr 1, bx page, by paragraph", {{0x0104, 1}}, 1 << 5 | 1 << 1 | 2 << 3, 72, 36, 144, 72, 0,
       doc::Wrap::TopAndBottom, doc::Anchor::Page, doc::Anchor::Paragraph, 9},
      {"posrelh 1 over bx column", {{0x0104, 1}, {0x0390, 1}}, 2 << 1, 72, 36, 144, 72, 0, doc::Wrap::Square,
       doc::Anchor::Page, doc::Anchor::Margin, 9},
      {"right distance 228600 EMU", {{0x0104, 1}, {0x0386, 228600}}, 0, 72, 36, 144, 72, 0, doc::Wrap::Square,
       doc::Anchor::Margin, doc::Anchor::Margin, 18},
  };
  for (const Case& c : cases) {
    // A new Fixture per case starts with no stored pictures, which is why every case can expect
    // the name image1.png.
    Fixture f;
    std::map<uint32_t, officeart::Node> shapes;
    shapes.emplace(1025, node_of(sp(75, 1025, 0xA00, fopt(c.props))));
    auto placed = f.place(shapes, {{3, 1025, 1440, 720, 4320, 2160, c.flags}}, 10);
    ASSERT_EQ(placed.size(), 1u) << c.what;
    EXPECT_EQ(placed[0].first, 13u) << c.what;
    const auto& image = std::get<doc::obj::Image>(placed[0].second.value);
    EXPECT_EQ(image.media, "image1.png") << c.what;
    EXPECT_FLOAT_EQ(image.float_.x, c.x) << c.what;
    EXPECT_FLOAT_EQ(image.float_.y, c.y) << c.what;
    EXPECT_FLOAT_EQ(image.w, c.w) << c.what;
    EXPECT_FLOAT_EQ(image.h, c.h) << c.what;
    EXPECT_FLOAT_EQ(image.float_.rot, c.rot) << c.what;
    EXPECT_EQ(image.float_.wrap, c.wrap) << c.what;
    EXPECT_EQ(image.float_.h_rel, c.h_rel) << c.what;
    EXPECT_EQ(image.float_.v_rel, c.v_rel) << c.what;
    EXPECT_FLOAT_EQ(image.float_.dist, c.dist) << c.what;
  }

  // An unknown spid makes nothing and drops nothing; two pictures at one
  // CP keep their table order and share one stored copy.
  Fixture f;
  std::map<uint32_t, officeart::Node> shapes;
  // The 0x8000 bit marks a complex property whose value is the length of its trailing data; zero
  // means that none follows.
  shapes.emplace(1, node_of(sp(75, 1, 0, fopt({{0x0104, 1}, {0x0381 | 0x8000, 0}}))));
  shapes.emplace(2, node_of(sp(1, 2, 0x40)));
  // The CPs are deliberately out of order: 9, 9, 4, 2. The result is ordered by CP, so the picture
  // at 2 comes first, then shape 2 and picture 1, both at 9, in table order; spid 99 has no shape
  // and yields nothing.
  auto placed = f.place(shapes, {{9, 2, 0, 0, 20, 20, 0}, {9, 1, 0, 0, 20, 20, 0}, {4, 99, 0, 0, 20, 20, 0}, {2, 1, 0, 0, 20, 20, 0}});
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(placed[0].first, 2u);
  EXPECT_TRUE(std::holds_alternative<doc::obj::Shape>(placed[1].second.value));
  EXPECT_TRUE(float_of(placed[1].second).flip_h);
  EXPECT_TRUE(std::holds_alternative<doc::obj::Image>(placed[2].second.value));
  EXPECT_EQ(f.pictures.dropped, 0u);
  // Picture 1 is placed twice but stored once.
  EXPECT_EQ(f.pictures.take().size(), 1u);
}

TEST(DocbinDrawing, ShapeKindsFillAndStroke) {
  struct Case {
    const char* what;
    Bytes record;
    std::optional<doc::ShapeKind> kind;
    std::optional<doc::Rgb> fill, stroke;
    float stroke_width;
    std::optional<uint32_t> story;
  };
  // Colour values hold red in the low byte, so 255 in property 0x0181 is pure red. White fill,
  // black stroke and 0.75 points are what a shape gets when it sets none of them.
  const doc::Rgb white{255, 255, 255}, black{0, 0, 0}, red{255, 0, 0};
  const Bytes text_box = rec(0, 0xF00D, Bytes(4, 0));
  // In 0x01BF and 0x01FF the upper 16 bits say which flags are given and the lower 16 hold their
  // values, so 0x100000 turns the fill off and 0x80000 the line. The ellipse keeps its width of
  // 25400 / 12700 = 2 points though it has no stroke. A text box needs both the text-box record
  // and an id in the map.
  const Case cases[] = {
      {"rectangle", sp(1, 9, 0), doc::ShapeKind::Rectangle, white, black, 0.75f, std::nullopt},
      {"rectangle with a text box in the map", sp(1, 5, 0, text_box), doc::ShapeKind::TextBox, white, black, 0.75f, 77},
      {"rectangle with a text box not in the map", sp(1, 6, 0, text_box), doc::ShapeKind::Rectangle, white, black,
       0.75f, std::nullopt},
      {"line with a fill colour", sp(20, 9, 0, fopt({{0x0181, 255}})), doc::ShapeKind::Line, std::nullopt, black,
       0.75f, std::nullopt},
      {"ellipse filled red, 2 pt unlined", sp(3, 9, 0, fopt({{0x0181, 255}, {0x01CB, 25400}, {0x01FF, 0x80000}})),
       doc::ShapeKind::Ellipse, red, std::nullopt, 2, std::nullopt},
      {"unfilled star, line width held at 100", sp(12, 9, 0, fopt({{0x01BF, 0x100000}, {0x01CB, 0xFFFFFFFF}})),
       doc::ShapeKind::Star, std::nullopt, black, 100, std::nullopt},
      {"arrow", sp(69, 9, 0), doc::ShapeKind::Arrow, white, black, 0.75f, std::nullopt},
      {"type 0 is nothing", sp(0, 9, 0), std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    Fixture f;
    auto object = leaf(node_of(c.record).shape, 10, 20, {}, f.context, f.pictures);
    ASSERT_EQ(object.has_value(), c.kind.has_value()) << c.what;
    // Type 0 has passed once the absence of an object is confirmed; there is nothing to unpack.
    if (!object) continue;
    const auto& shape = std::get<doc::obj::Shape>(object->value);
    EXPECT_EQ(shape.kind, *c.kind) << c.what;
    EXPECT_EQ(shape.fill, c.fill) << c.what;
    EXPECT_EQ(shape.stroke, c.stroke) << c.what;
    EXPECT_FLOAT_EQ(shape.stroke_width, c.stroke_width) << c.what;
    EXPECT_EQ(shape.story, c.story) << c.what;
  }
}

// Position of a child in its parent group's coordinate space, as left, top, right, bottom.
Bytes anchor_rec(int32_t l, int32_t t, int32_t r, int32_t b) {
  Bytes body;
  for (int32_t v : {l, t, r, b}) add32(body, static_cast<uint32_t>(v));
  return rec(0, 0xF00F, body);
}
// The coordinate space a group gives its children, independent of the size at which the group
// itself is drawn.
Bytes group_rect(int32_t l, int32_t t, int32_t r, int32_t b) {
  Bytes body;
  for (int32_t v : {l, t, r, b}) add32(body, static_cast<uint32_t>(v));
  return rec(1, 0xF009, body);
}

TEST(DocbinDrawing, GroupsFlattened) {
  // A group of 1000 x 1000 child units holding a rectangle and a nested
  // group (scaled by one half) holding an ellipse.
  const Bytes inner = spgr(join({sp(0, 20, 0x201, join({group_rect(0, 0, 200, 200), anchor_rec(500, 500, 600, 600)})),
                                 sp(3, 21, 0, anchor_rec(0, 0, 100, 100))}));
  // The first shape in each container describes the group itself and does not become a child.
  // Shape 10 has no child anchor, as its box comes from the FSPA.
  const Bytes outer = spgr(join({sp(0, 10, 0x201, group_rect(0, 0, 1000, 1000)), sp(1, 11, 0, anchor_rec(100, 100, 300, 200)),
                                 inner, sp(1, 12, 0x0A00, anchor_rec(0, 0, 10, 10))}));
  officeart::Budget budget;
  auto group = officeart::group(officeart::children(outer, budget).at(0).body, 1, budget);
  ASSERT_TRUE(group);
  Fixture f;
  std::map<uint32_t, officeart::Node> shapes;
  shapes.emplace(10, *group);
  auto placed = f.place(shapes, {{0, 10, 0, 0, 2000, 2000, 0}});
  ASSERT_EQ(placed.size(), 1u);
  const auto& g = std::get<doc::obj::Group>(placed[0].second.value);
  // 2000 twips make the group 100 points wide, while its children stay in the 1000-unit space: the
  // rectangle's width is still 200, not 20.
  EXPECT_FLOAT_EQ(g.w, 100);
  EXPECT_FLOAT_EQ(g.ch_w, 1000);
  ASSERT_EQ(g.children.size(), 3u);
  EXPECT_FLOAT_EQ(g.children[0].x, 100);
  EXPECT_FLOAT_EQ(std::get<doc::obj::Shape>(g.children[0].obj->value).w, 200);
  // The ellipse: at (500, 500) in the outer space, 50 x 50.
  const auto& ellipse = std::get<doc::obj::Shape>(g.children[1].obj->value);
  // The nested space of 200 units fills 100 outer units, so the ellipse's 100 become 50, offset
  // from the nested group's corner at 500.
  EXPECT_EQ(ellipse.kind, doc::ShapeKind::Ellipse);
  EXPECT_FLOAT_EQ(g.children[1].x, 500);
  EXPECT_FLOAT_EQ(ellipse.w, 50);

  // A group holding only a deleted shape: dropped and counted once.
  const Bytes only_deleted = spgr(join({sp(0, 30, 0x201, group_rect(0, 0, 10, 10)), sp(1, 31, 0x0A0A, anchor_rec(0, 0, 5, 5))}));
  auto empty = officeart::group(officeart::children(only_deleted, budget).at(0).body, 1, budget);
  ASSERT_TRUE(empty);
  Fixture g2;
  std::map<uint32_t, officeart::Node> lone;
  lone.emplace(30, *empty);
  EXPECT_TRUE(g2.place(lone, {{0, 30, 0, 0, 200, 200, 0}}).empty());
  EXPECT_EQ(g2.pictures.dropped, 1u);

  // Nested groups flatten eight levels deep; the ninth is left out.
  officeart::Node deep;
  deep.shape.id = 1;
  deep.group = true;
  officeart::Node* at = &deep;
  // Each pass adds a rectangle and then a nested group to the current node, and descends into that
  // group. The address of `back()` is taken only after both insertions, since growing the vector
  // could move its elements; a node's list is not touched again once `at` has left it.
  for (int level = 0; level < 10; ++level) {
    officeart::Node leaf_node;
    leaf_node.shape.type = 1;
    leaf_node.shape.id = static_cast<uint32_t>(100 + level);
    leaf_node.shape.child_anchor = std::array<int32_t, 4>{0, 0, 10, 10};
    at->children.push_back(leaf_node);
    officeart::Node next;
    next.group = true;
    next.shape.child_anchor = std::array<int32_t, 4>{0, 0, 10, 10};
    at->children.push_back(next);
    at = &at->children.back();
  }
  Fixture g3;
  std::map<uint32_t, officeart::Node> nest;
  nest.emplace(1, deep);
  auto flat = g3.place(nest, {{0, 1, 0, 0, 200, 200, 0}});
  ASSERT_EQ(flat.size(), 1u);
  // Rectangles 100 to 108 survive. Number 109 sits in the ninth nested group and is left out,
  // without the whole drawing being lost.
  EXPECT_EQ(std::get<doc::obj::Group>(flat[0].second.value).children.size(), 9u)
      << "the top level's shape and one from each of the eight nested levels below it";
}

TEST(DocbinDrawing, TextBoxStories) {
  Bytes table;
  // Five CPs bound four ranges: 0..5, 5..5, 5..12 and 12..3, matched in order with lids 7, 8, 0
  // and 9.
  for (uint32_t cp : {0u, 5u, 5u, 12u, 3u}) add32(table, cp);
  for (int32_t lid : {7, 8, 0, 9}) {
    // Entries are 22 bytes long with the shape id at byte 14.
    Bytes entry(22, 0);
    put32(entry, 14, static_cast<uint32_t>(lid));
    table.insert(table.end(), entry.begin(), entry.end());
  }
  using Stories = std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>;
  EXPECT_EQ(textbox_stories(table, 0, static_cast<uint32_t>(table.size())), (Stories{{7, 0, 5}}))
      << "an empty range, lid 0 and a backwards range are skipped";
  // Starting at 4 with the full length runs four bytes past the end of the table, so the result is
  // empty rather than a partial read.
  EXPECT_TRUE(textbox_stories(table, 4, static_cast<uint32_t>(table.size())).empty());
}

}  // namespace
}  // namespace brivel::docbin::drawing
