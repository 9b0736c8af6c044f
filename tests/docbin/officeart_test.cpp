// Office Art records: record lists clipped to what exists and bounded by
// one budget, the content's blip store and drawings, groups and their
// limits, property tables, and blips decoded from their records.
#include "docbin/officeart.h"

#include "art_builder.h"
#include "image/pixels.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace brivel::docbin::officeart {
namespace {

using namespace test;

// A content block: the drawing group with one blip store, then drawings
// (label, shapes inside the patriarch).
Bytes content_block(const std::vector<Bytes>& fbses, const std::vector<std::pair<uint8_t, Bytes>>& drawings) {
  Bytes store;
  for (const Bytes& f : fbses) store.insert(store.end(), f.begin(), f.end());
  Bytes out = rec(0, 0xF000, rec(static_cast<uint16_t>(fbses.size()), 0xF001, store));
  for (const auto& [label, shapes] : drawings) {
    out.push_back(label);
    const Bytes dg = rec(0, 0xF002, spgr(join({sp(0, 1024, 0x5), shapes})));
    out.insert(out.end(), dg.begin(), dg.end());
  }
  return out;
}

TEST(DocbinOfficeArt, RecordListsAreClippedAndBudgeted) {
  // A record claiming more than is there keeps what is there.
  const Bytes two = join({rec(1, 0xF00A, Bytes(4, 1)), rec(2, 0xF00B, Bytes(3, 2), 1000)});
  Budget budget;
  auto list = children(two, budget);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].instance, 1);
  EXPECT_EQ(list[1].type, 0xF00B);
  EXPECT_EQ(list[1].body.size(), 3u);
  EXPECT_EQ(budget.left, MAX_RECORDS - 2);

  // Seven bytes are no header; an empty budget reads nothing more.
  Budget none{0};
  EXPECT_TRUE(children(two, none).empty());
  Budget some;
  EXPECT_TRUE(children(Bytes(7, 0), some).empty());

  // 200,001 empty records: the budget stops the list.
  Bytes many;
  for (int k = 0; k < 200'001; ++k) {
    const Bytes r = rec(0, 0xF00A, {});
    many.insert(many.end(), r.begin(), r.end());
  }
  Budget all;
  EXPECT_EQ(children(many, all).size(), MAX_RECORDS);
  EXPECT_TRUE(content(rec(0, 0xF000, many)).bse.empty());
}

TEST(DocbinOfficeArt, ContentDrawingsAndGroups) {
  EXPECT_TRUE(content({}).bse.empty());
  EXPECT_TRUE(content({}).main.empty());

  // Group whose nested group comes first and whose only shape comes second:
  // the shape is the group's own, the group before it ignored.
  const Bytes odd_group = spgr(join({spgr(sp(1, 7, 0)), sp(1, 8, 0x201)}));
  const Bytes deleted_in_group = spgr(join({sp(1, 9, 0x201), sp(1, 10, 0x0A0A), sp(1, 11, 0)}));
  const Bytes dup = join({sp(1, 20, 0, fopt({{0x0104, 1}})), sp(1, 20, 0, fopt({{0x0104, 2}}))});
  Bytes deep = sp(1, 100, 0);
  for (int k = 0; k < 12; ++k) deep = spgr(join({sp(1, static_cast<uint32_t>(200 + k), 0x201), deep}));
  const Bytes block = content_block({fbse(png_blip(png_bytes())), fbse({})},
                                   {{0, join({odd_group, deleted_in_group, dup, deep})}, {1, sp(1, 30, 0)}});
  const Content c = content(block);
  EXPECT_EQ(c.bse.size(), 2u);
  ASSERT_TRUE(c.main.count(8));
  EXPECT_TRUE(c.main.at(8).group);
  EXPECT_TRUE(c.main.at(8).children.empty());
  EXPECT_FALSE(c.main.count(7));
  ASSERT_TRUE(c.main.count(9));
  ASSERT_EQ(c.main.at(9).children.size(), 1u) << "the deleted shape is left out";
  EXPECT_EQ(c.main.at(9).children[0].shape.id, 11u);
  EXPECT_EQ(c.main.at(20).shape.props.pib, 1u) << "the first of two equal ids stays";
  EXPECT_TRUE(c.header.count(30));

  // Twelve groups deep: the group at depth 12 is dropped with what it holds.
  const Node* at = &c.main.at(211);
  int levels = 0;
  while (!at->children.empty()) {
    at = &at->children.back();
    ++levels;
  }
  EXPECT_EQ(levels, 10);
  EXPECT_EQ(at->shape.id, 201u) << "the group 12 levels below the patriarch is gone";

  // A later blip store replaces an earlier one.
  Bytes stores = join({rec(1, 0xF001, fbse({})), rec(2, 0xF001, join({fbse({}), fbse({}), fbse({})}))});
  EXPECT_EQ(content(rec(0, 0xF000, stores)).bse.size(), 3u);
}

TEST(DocbinOfficeArt, PropertyTables) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint16_t, uint32_t>> props;
    void (*check)(const Props&);
  };
  const Case cases[] = {
      {"fill with the scheme bit is unset", {{0x0181, 0x08000004}}, [](const Props& p) { EXPECT_FALSE(p.fill); }},
      {"fill 255 is red", {{0x0181, 255}},
       [](const Props& p) {
         ASSERT_TRUE(p.fill);
         EXPECT_EQ(*p.fill, (doc::Rgb{255, 0, 0}));
       }},
      {"line colour of a system colour", {{0x01C0, 0x10000000}}, [](const Props& p) { EXPECT_FALSE(p.line); }},
      {"crop 0x8000 is 0.5, 0x20000 is 0.99", {{0x0102, 0x8000}, {0x0103, 0x20000}, {0x0100, 0xFFFF0000}},
       [](const Props& p) {
         EXPECT_FLOAT_EQ(p.crop[0], 0.5f);
         EXPECT_FLOAT_EQ(p.crop[2], 0.99f);
         EXPECT_FLOAT_EQ(p.crop[1], 0);
       }},
      {"fill flag only with its use bit", {{0x01BF, 0x10}}, [](const Props& p) { EXPECT_FALSE(p.filled); }},
      {"fill flag with its use bit", {{0x01BF, 0x100000}},
       [](const Props& p) { EXPECT_EQ(p.filled, std::optional<bool>(false)); }},
      {"line flag with its use bit", {{0x01FF, 0x80008}},
       [](const Props& p) { EXPECT_EQ(p.lined, std::optional<bool>(true)); }},
      {"rotation -90", {{0x0004, 0xFFA60000}}, [](const Props& p) { EXPECT_FLOAT_EQ(p.rotation, -90); }},
      {"pib, positions and wrap distances", {{0x0104, 3}, {0x0390, 1}, {0x0385, 12700}},
       [](const Props& p) {
         EXPECT_EQ(p.pib, 3u);
         EXPECT_EQ(p.posrelh, 1u);
         EXPECT_EQ(p.wrap_distances[1], 12700);
       }},
  };
  for (const Case& c : cases) {
    const Bytes table = fopt(c.props);
    Props props;
    props.apply(static_cast<uint16_t>(c.props.size()), Bytes(table.begin() + 8, table.end()));
    SCOPED_TRACE(c.what);
    c.check(props);
  }

  // Complex data follows the table in its order: a skipped complex
  // property moves the description along; the text stops at a NUL and at
  // the body's end.
  Bytes body;
  add16(body, 0x8000 | 0x0380);
  add32(body, 4);
  add16(body, 0x8000 | 0x0381);
  add32(body, 1000);
  add32(body, 0xFFFFFFFF);
  for (char16_t u : std::u16string(u"Alt é")) add16(body, u);
  add16(body, 0xD800);
  Props described;
  described.apply(2, body);
  EXPECT_EQ(described.description, "Alt \xC3\xA9\xEF\xBF\xBD");
  Props more_than_there;
  more_than_there.apply(50, Bytes(12, 0));
  EXPECT_FALSE(more_than_there.pib);
}

TEST(DocbinOfficeArt, Blips) {
  const Bytes png = png_bytes();
  Budget budget;
  auto first = [&](const Bytes& record) { return children(record, budget).at(0); };

  auto one = blip(first(png_blip(png)), 1000);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->ext, "png");
  EXPECT_EQ(one->bytes, png);
  auto two_uids = blip(first(png_blip(png, 0x6E1)), 1000);
  ASSERT_TRUE(two_uids);
  EXPECT_EQ(two_uids->bytes, png) << "instance 0x6E1 skips two UIDs and the tag";
  EXPECT_FALSE(blip(first(png_blip(png)), png.size() - 1)) << "larger than the limit";
  EXPECT_FALSE(blip(first(rec(0, 0xF01E, Bytes(17, 0))), 1000)) << "empty picture";
  EXPECT_FALSE(blip(first(rec(0, 0xF123, Bytes(40, 0))), 1000)) << "unknown type";

  // An FBSE of 36 bytes with no name takes its blip from the delay stream.
  Bytes delay(10, 0);
  const Bytes stored = png_blip(png);
  delay.insert(delay.end(), stored.begin(), stored.end());
  const Bytes entry = fbse({}, 0, static_cast<uint32_t>(stored.size()), 10);
  auto delayed = fbse_blip(Bytes(entry.begin() + 8, entry.end()), delay, 1000);
  ASSERT_TRUE(delayed);
  EXPECT_EQ(delayed->bytes, png);
  const Bytes past = fbse({}, 0, 100, 5000);
  EXPECT_FALSE(fbse_blip(Bytes(past.begin() + 8, past.end()), delay, 1000)) << "foDelay past the stream";
  // Embedded after a name of 4 bytes.
  const Bytes named = fbse(stored, 4);
  auto embedded = fbse_blip(Bytes(named.begin() + 8, named.end()), {}, 1000);
  ASSERT_TRUE(embedded);
  EXPECT_EQ(embedded->bytes, png);
  EXPECT_FALSE(fbse_blip(Bytes(33, 0), delay, 1000));
}

Bytes metafile_blip(uint16_t type, const Bytes& data, uint32_t cb_size, uint8_t compression) {
  Bytes body(16, 0);
  Bytes head(34, 0);
  put32(head, 0, cb_size);
  put32(head, 28, static_cast<uint32_t>(data.size()));
  head[32] = compression;
  head[33] = 0xFE;
  body.insert(body.end(), head.begin(), head.end());
  body.insert(body.end(), data.begin(), data.end());
  return rec(0x3D4, type, body);
}

Bytes deflate(const Bytes& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  Bytes out(size);
  compress(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()));
  out.resize(size);
  return out;
}

TEST(DocbinOfficeArt, MetafilesAndDibs) {
  Budget budget;
  auto first = [&](const Bytes& record) { return children(record, budget).at(0); };
  const Bytes emf(3000, 0x42);
  auto inflated = blip(first(metafile_blip(0xF01A, deflate(emf), 3000, 0)), 1 << 20);
  ASSERT_TRUE(inflated);
  EXPECT_EQ(inflated->ext, "emf");
  EXPECT_EQ(inflated->bytes, emf);
  // Inflating past the cap (cbSize, or the limit) is no picture, never a cut one.
  EXPECT_FALSE(blip(first(metafile_blip(0xF01A, deflate(emf), 2999, 0)), 1 << 20));
  EXPECT_FALSE(blip(first(metafile_blip(0xF01A, deflate(Bytes(1 << 20, 0)), 0, 0)), 5000)) << "a zlib bomb";
  EXPECT_FALSE(blip(first(metafile_blip(0xF01B, Bytes{1, 2, 3}, 3, 0)), 1 << 20)) << "not zlib";
  auto stored = blip(first(metafile_blip(0xF01B, Bytes{1, 2, 3}, 3, 0xFE)), 1 << 20);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->ext, "wmf");
  EXPECT_EQ(stored->bytes, (Bytes{1, 2, 3}));
  auto pict = blip(first(metafile_blip(0xF01C, Bytes{9}, 1, 0xFE)), 1 << 20);
  ASSERT_TRUE(pict);
  EXPECT_TRUE(pict->raw);
  EXPECT_FALSE(blip(first(rec(0, 0xF01A, Bytes(40, 0))), 1000)) << "header cut short";

  struct Dib {
    const char* what;
    uint32_t header;
    uint16_t bits;
    uint32_t used;
    uint32_t compression;
    std::optional<uint32_t> offset;
  };
  const Dib dibs[] = {
      {"8 bits, no colour count", 40, 8, 0, 0, 1078},
      {"24 bits", 40, 24, 0, 0, 54},
      {"colour count capped at 256", 40, 8, 0x80000000u, 0, 1078},
      {"bit fields", 40, 32, 0, 3, 66},
      {"alpha bit fields", 40, 32, 0, 6, 70},
      {"core header, 4 bits", 12, 4, 0, 0, 14 + 12 + 48},
      {"header of 11 bytes", 11, 8, 0, 0, std::nullopt},
      {"header of 125 bytes", 125, 8, 0, 0, std::nullopt},
  };
  for (const Dib& d : dibs) {
    Bytes dib(40, 0);
    put32(dib, 0, d.header);
    put16(dib, d.header == 12 ? 10 : 14, d.bits);
    if (d.header != 12) put32(dib, 32, d.used);
    put32(dib, 16, d.compression);
    auto bmp = dib_to_bmp(dib);
    ASSERT_EQ(bmp.has_value(), d.offset.has_value()) << d.what;
    if (!bmp) continue;
    EXPECT_EQ((*bmp)[0], 'B') << d.what;
    EXPECT_EQ(bmp->size(), dib.size() + 14) << d.what;
    EXPECT_EQ(uint32_t{(*bmp)[10]} | uint32_t{(*bmp)[11]} << 8 | uint32_t{(*bmp)[12]} << 16, *d.offset) << d.what;
  }
}

TEST(DocbinOfficeArt, DibsBecomePngWithinTheirLimits) {
  // A one-bit DIB `width` pixels wide and one high, black then white.
  auto dib = [](uint32_t width) {
    Bytes d(40, 0);
    put32(d, 0, 40);
    put32(d, 4, width);
    put32(d, 8, 1);
    put16(d, 12, 1);
    put16(d, 14, 1);
    const Bytes palette = {0, 0, 0, 0, 255, 255, 255, 0};
    d.insert(d.end(), palette.begin(), palette.end());
    Bytes row((width + 31) / 32 * 4, 0);
    row[0] = 0x40;  // the second pixel white
    d.insert(d.end(), row.begin(), row.end());
    return d;
  };
  Budget budget;
  auto first = [&](const Bytes& record) { return children(record, budget).at(0); };
  auto dib_blip = [](const Bytes& d) {
    Bytes body(17, 0);
    body.insert(body.end(), d.begin(), d.end());
    return rec(0x7A8, 0xF01F, body);
  };
  // At the side limit the pixels are read and stored as PNG.
  auto wide = blip(first(dib_blip(dib(DIB_MAX_SIDE))), 1 << 20);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->ext, "png");
  EXPECT_FALSE(wide->raw);
  auto pixels = image::decode_pixels(wide->bytes);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->width, DIB_MAX_SIDE);
  EXPECT_EQ(pixels->height, 1u);
  const auto rgba = image::to_rgba8(std::move(*pixels));
  EXPECT_EQ(rgba.p8[0], 0);
  EXPECT_EQ(rgba.p8[4], 255);
  // One pixel wider, or pixels that cannot be read: the BMP file is kept
  // as it was built, as a placeholder.
  Bytes no_pixels = dib(8);
  no_pixels.resize(48);
  for (const Bytes& d : {dib(DIB_MAX_SIDE + 1), no_pixels}) {
    auto kept = blip(first(dib_blip(d)), 1 << 20);
    ASSERT_TRUE(kept) << d.size();
    EXPECT_EQ(kept->ext, "bmp");
    EXPECT_TRUE(kept->raw);
    EXPECT_EQ(kept->bytes, *dib_to_bmp(d));
  }
}

}  // namespace
}  // namespace brivel::docbin::officeart
